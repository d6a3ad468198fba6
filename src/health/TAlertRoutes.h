#pragma once
// Where the alert events go besides the window: the journal, the desktop's notifications
// (org.freedesktop.Notifications on the session bus), a webhook (an HTTP POST of a small JSON document,
// retried with back-off) and mail through the local sendmail. Each route is set in the health settings;
// a route that fails says so in the journal once per failing stretch and never stops the others.
//
// Runs on the UI thread; nothing blocks it (the POST and the mail run asynchronously).

#include "health/HealthSettings.h"
#include "health/TAlertBook.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// The webhook's document: {"event": "raised", "kind": "dead_line", "subject": 3, "severity": "WARNING",
// "text": "...", "since": "2027-01-03T12:00:00Z", "at": "...", "recorder": host name}.
QByteArray AlertEventJson(const TAlertEvent& e, const QString& recorder);
// One line for the journal and the mail subject: "Alert: ...", "Alert repeated: ...", "Alert cleared: ...".
QString AlertEventLine(const TAlertEvent& e);

class TAlertRoutes : public QObject {
    Q_OBJECT
public:
    explicit TAlertRoutes(QObject* parent = nullptr);
    ~TAlertRoutes() override;

    void SetSettings(const THealthSettings& settings) { settings_ = settings; }
    // The first pause before a failed POST is sent again (doubling up to RetryMaxMs); tests make it short.
    void SetRetryMs(int firstMs, int maxMs);
    // The sendmail program; empty: the one on PATH, else /usr/sbin/sendmail, else no mail.
    void SetSendmail(const QString& program) { sendmail_ = program; }

    void Route(const TAlertEvent& e);

    // Documents waiting for the webhook (the one in flight included).
    int WebhookPending() const { return int(queue_.size()); }

Q_SIGNALS:
    // A document reached the webhook (2xx answer) / a mail was handed to sendmail (exit code 0).
    void WebhookDelivered(const QByteArray& json);
    void MailSent();

private:
    void notifyDesktop(const TAlertEvent& e);
    void mail(const TAlertEvent& e);
    void post(const QByteArray& json);
    void sendNext();
    void sent(QNetworkReply* reply);
    void reportOnce(QString& last, const QString& problem);

    THealthSettings settings_;
    QString sendmail_;
    QNetworkAccessManager* net_ = nullptr;
    QTimer* retry_ = nullptr;
    std::deque<QByteArray> queue_;
    bool inFlight_ = false;
    int retryFirstMs_ = 2000;
    int retryMaxMs_ = 300000;
    int retryMs_ = 2000;
    QString webhookError_;
    QString mailError_;
    QString desktopError_;
    static constexpr size_t MaxQueued = 1000; // the oldest are dropped beyond it, with a journal line
};
