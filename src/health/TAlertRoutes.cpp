/*
 * Sends an alert event to up to four places: the journal, a desktop notification, a webhook and
 * mail. Route is the entry and tries them one after the other, so a failure in one does not keep
 * the next from running. Webhook documents go through a queue with one POST in flight at a time:
 * post queues, sendNext sends the front, sent removes it or arms the retry timer, which calls
 * sendNext again. Each failing route keeps its last reported problem, which reportOnce compares to
 * keep repeats out of the journal.
 */
#include "health/TAlertRoutes.h"

#include "i18n/TDict.h"
#include "kernel/Journal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QFileInfo>
#include <QHostInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QTimeZone>
#include <QUrl>

namespace {

QString tr_(const char* text)
{
    return Dict().Translate(QLatin1String(text));
}

QString isoUtc(qint64 ms)
{
    // Whole seconds only: 1500 ms gives "1970-01-01T00:00:01Z".
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate);
}

// A mail header value: one line, no way to start another header.
QString headerText(const QString& s)
{
    // Each character is replaced on its own, so "a\r\nb" becomes "a  b" with two spaces.
    return QString(s).replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// Whether a session bus is named for this process: its address in the environment, or the user's bus socket in
// the runtime folder (where libdbus looks without one). A service has neither; opening the bus there would only
// start Qt's D-Bus connection thread for a connection that cannot be made.
bool sessionBusNamed()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

} // namespace

QByteArray AlertEventJson(const TAlertEvent& e, const QString& recorder)
{
    QJsonObject o;
    o[QStringLiteral("event")] = AlertEventTypeName(e.type);
    o[QStringLiteral("kind")] = AlertKindName(e.alert.kind);
    o[QStringLiteral("subject")] = e.alert.subject;
    o[QStringLiteral("severity")] = SeverityName(e.alert.severity);
    o[QStringLiteral("text")] = e.text;
    o[QStringLiteral("since")] = isoUtc(e.alert.sinceMs);
    o[QStringLiteral("at")] = isoUtc(e.atMs);
    o[QStringLiteral("recorder")] = recorder;
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QString AlertEventLine(const TAlertEvent& e)
{
    switch (e.type) {
    case TAlertEvent::Type::Raised: return tr_("Alert: %1").arg(e.text);
    case TAlertEvent::Type::Repeated: return tr_("Alert repeated: %1").arg(e.text);
    // Leaves the switch for the shared return below, which also gives the function a result after
    // the switch.
    case TAlertEvent::Type::Cleared: break;
    }
    return tr_("Alert cleared: %1").arg(e.text);
}

TAlertRoutes::TAlertRoutes(QObject* parent)
    : QObject(parent)
{
    // Single shot, because sent() arms it anew after each failure with the pause that is due then.
    retry_ = new QTimer(this);
    retry_->setSingleShot(true);
    connect(retry_, &QTimer::timeout, this, [this] { sendNext(); });
}

TAlertRoutes::~TAlertRoutes() = default;

void TAlertRoutes::SetRetryMs(int firstMs, int maxMs)
{
    // The current pause is set along with the first one. A retry timer already running keeps the
    // time it was started with.
    retryFirstMs_ = retryMs_ = firstMs;
    retryMaxMs_ = maxMs;
}

// The caller passes the problem memory of its own route. An empty problem marks success: it writes
// nothing but resets the memory, so the same failure is logged again if it returns later.
void TAlertRoutes::reportOnce(QString& last, const QString& problem)
{
    if (problem == last)
        return;
    last = problem;
    if (!problem.isEmpty())
        WriteLine(problem);
}

void TAlertRoutes::Route(const TAlertEvent& e)
{
    if (settings_.ToJournal)
        WriteLine(AlertEventLine(e));
    if (settings_.ToDesktop)
        notifyDesktop(e);
    if (!settings_.WebhookUrl.isEmpty())
        post(AlertEventJson(e, QHostInfo::localHostName()));
    if (!settings_.MailTo.isEmpty())
        mail(e);
}

// ----- desktop notifications -----------------------------------------------------------------------------------

void TAlertRoutes::notifyDesktop(const TAlertEvent& e)
{
    // Without a bus named, none is opened (sessionBus() would start Qt's connection thread for nothing).
    QDBusConnection bus = sessionBusNamed() ? QDBusConnection::sessionBus() : QDBusConnection(QString());
    // The unnamed connection made when no bus is named is never connected, so both cases end here.
    if (!bus.isConnected()) {
        reportOnce(desktopError_, QStringLiteral("Health: no session bus for desktop notifications"));
        return;
    }
    QDBusMessage m = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    // Urgency: 1 normal, 2 critical (stays until dismissed); a clearance is normal news.
    const bool critical = e.type != TAlertEvent::Type::Cleared && e.alert.severity == TSeverity::Critical;
    // The notification specification wants a byte for the urgency, hence the uchar; a plain int
    // would travel as another D-Bus type.
    hints[QStringLiteral("urgency")] = QVariant::fromValue(uchar(critical ? 2 : 1));
    // The order and integer types are the signature of Notify: application, id to replace (0 for
    // none), icon, summary, body, actions, hints, and a timeout where -1 leaves the choice to the
    // desktop.
    m << QStringLiteral("Sorvane-VX") << quint32(0) << QStringLiteral("dialog-warning") << AlertEventLine(e) << e.text
      << QStringList() << hints << qint32(-1);
    // No answer is awaited: a desktop without a notification service is no reason to wait.
    m.setAutoStartService(false);
    // True only means that the message was queued on the bus, not that a notification was shown.
    if (!bus.send(m))
        reportOnce(desktopError_, QStringLiteral("Health: the desktop notification could not be sent"));
    else
        desktopError_.clear();
}

// ----- webhook ---------------------------------------------------------------------------------------------------

void TAlertRoutes::post(const QByteArray& json)
{
    // The front document must stay while it is in flight, since sent() pops the front when the
    // answer comes. With 1000 queued and one in flight, index 1 is dropped and the push below
    // brings the queue back to 1000.
    if (queue_.size() >= MaxQueued) {
        queue_.erase(queue_.begin() + (inFlight_ ? 1 : 0));
        reportOnce(webhookError_, QStringLiteral("Health: webhook queue full, the oldest alert was dropped"));
    }
    queue_.push_back(json);
    // While a retry is pending the new document only joins the queue; sending now would cut the
    // back-off short.
    if (!inFlight_ && !retry_->isActive())
        sendNext();
}

void TAlertRoutes::sendNext()
{
    // Reached from post(), the retry timer and sent(); this check makes a call with nothing to do
    // harmless and keeps it to one POST at a time.
    if (queue_.empty() || inFlight_)
        return;
    // The address is read at each send, so documents already queued go to a changed address.
    const QUrl url(settings_.WebhookUrl);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        reportOnce(
            webhookError_,
            QStringLiteral("Health: the webhook address \"%1\" is not an http(s) address").arg(settings_.WebhookUrl));
        // Waiting cannot make such an address work, so the queued documents are discarded instead
        // of retried.
        queue_.clear();
        return;
    }
    if (!net_)
        net_ = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // A stalled transfer is aborted after 15 s and still emits finished. Without that, inFlight_
    // could stay set and hold up the queue.
    request.setTransferTimeout(15000);
    inFlight_ = true;
    // The document stays at the front until a 2xx answer, so a failed POST loses nothing.
    QNetworkReply* reply = net_->post(request, queue_.front());
    connect(reply, &QNetworkReply::finished, this, [this, reply] { sent(reply); });
}

void TAlertRoutes::sent(QNetworkReply* reply)
{
    // Deleted later, not here, because this runs inside the reply's own finished signal.
    reply->deleteLater();
    inFlight_ = false;
    // 0 when no HTTP answer came at all, for example on a refused connection; the message below
    // then shows the error text instead.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        // Copied before the pop, as the signal below still needs the document once its queue entry
        // is gone.
        const QByteArray json = queue_.front();
        queue_.pop_front();
        retryMs_ = retryFirstMs_;
        reportOnce(webhookError_, QString());
        Q_EMIT WebhookDelivered(json);
        sendNext();
        return;
    }
    // Kept in order and sent again after a pause that doubles while the receiver stays away.
    reportOnce(webhookError_,
               QStringLiteral("Health: the webhook did not take the alert (%1), retrying")
                   .arg(status ? QString::number(status) : reply->errorString()));
    // Uses the present pause and only then doubles it: by default 2 s, 4 s, 8 s and so on to 256
    // s, then 300 s each time. A delivery sets it back to the first pause.
    retry_->start(retryMs_);
    retryMs_ = std::min(retryMs_ * 2, retryMaxMs_);
}

// ----- mail ------------------------------------------------------------------------------------------------------

void TAlertRoutes::mail(const TAlertEvent& e)
{
    QString program = sendmail_;
    if (program.isEmpty()) {
        // The PATH is searched first and the two folders after it, since the PATH of a service or
        // desktop session often lacks them.
        program = QStandardPaths::findExecutable(QStringLiteral("sendmail"));
        if (program.isEmpty())
            program = QStandardPaths::findExecutable(QStringLiteral("sendmail"),
                                                     {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/lib")});
    }
    if (program.isEmpty()) {
        reportOnce(mailError_, QStringLiteral("Health: no sendmail is installed, alerts are not mailed"));
        return;
    }
    // Line breaks are taken out because the value also goes into the To header below.
    const QString to = headerText(settings_.MailTo);
    // The address is an argument after "--", so it can never be taken for an option of sendmail.
    auto* p = new QProcess(this);
    p->setProgram(program);
    // With -i a line holding a single dot does not end the message, so the alert text may contain
    // one.
    p->setArguments({QStringLiteral("-i"), QStringLiteral("--"), to});
    connect(p, &QProcess::finished, this, [this, p](int code, QProcess::ExitStatus status) {
        p->deleteLater();
        // A crashed process also emits finished, so the exit code counts only after a normal exit.
        if (status == QProcess::NormalExit && code == 0) {
            reportOnce(mailError_, QString());
            Q_EMIT MailSent();
        } else {
            reportOnce(mailError_, QStringLiteral("Health: sendmail failed (exit code %1)").arg(code));
        }
    });
    connect(p, &QProcess::errorOccurred, this, [this, p](QProcess::ProcessError err) {
        // A program that fails to start never emits finished, so it is reported and deleted here.
        // A crash does lead to finished and is left to the handler above.
        if (err == QProcess::FailedToStart) {
            reportOnce(mailError_, QStringLiteral("Health: sendmail could not be started"));
            p->deleteLater();
        }
    });
    // The empty line ends the headers. The text after it is body, so line breaks in it need no
    // cleaning.
    const QByteArray message =
        (QStringLiteral("To: ") + to + QStringLiteral("\nSubject: ")
         + headerText(QStringLiteral("Sorvane-VX ") + QHostInfo::localHostName() + QStringLiteral(": ")
                      + AlertEventLine(e))
         + QStringLiteral("\nContent-Type: text/plain; charset=UTF-8\n\n") + e.text + QStringLiteral("\n"))
            .toUtf8();
    // start() returns before the program runs; QProcess buffers the message and closes the pipe
    // once it is written. That end of input tells sendmail the message is complete.
    p->start();
    p->write(message);
    p->closeWriteChannel();
}
