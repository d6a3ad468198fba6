// The routes of an alert event outside the window: a webhook on loopback that receives the JSON documents in
// order, also when it was down for a while; mail through the sendmail found on PATH; the desktop's
// notification service on a private session bus.

#include "FakeNotifications.h"
#include "WaitFor.h"
#include "health/TAlertRoutes.h"
#include "kernel/Journal.h"
#include "support/DBusSession.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Sends made-up alert events through TAlertRoutes and looks at what arrives at the far end: a
// small HTTP server, a shell script in place of sendmail, or a fake notification service. The
// fixture gives each test its own temporary folder with the journal in it, and settings with
// desktop and journal routes off, so a test turns on just the route it is about. Delivery is
// asynchronous, so the tests wait with WaitFor for a signal, a journal line or a received call
// before they compare. Whatever outlives a test, such as PATH or the journal folder, has to be set
// back.
TAlertEvent Event(TAlertEvent::Type type, const char* text)
{
    TAlertEvent e;
    e.type = type;
    e.alert.kind = TAlertKind::DeadLine;
    e.alert.subject = 3;
    e.alert.severity = TSeverity::Warning;
    e.alert.sinceMs = 1700000000000;
    e.atMs = 1700000600000;
    e.text = QLatin1String(text);
    return e;
}

// A receiver of POSTs: every request's body is kept, and each gets "200 OK".
class WebhookPeer : public QObject {
public:
    bool Listen(quint16 port) { return server_.listen(QHostAddress::LocalHost, port); }
    // In the order in which the requests were completely received, which is what the order check
    // relies on.
    std::vector<QByteArray> Bodies;

    WebhookPeer()
    {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                // One buffer per connection, as a request may arrive in several pieces. Both
                // handlers of the socket share it, and the disconnected handler frees it.
                auto* buffer = new QByteArray;
                connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                    *buffer += s->readAll();
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    // The headers are not complete yet; what has come so far stays in the buffer
                    // for the next readyRead.
                    if (end < 0)
                        return;
                    qsizetype length = 0;
                    for (const QByteArray& line : buffer->left(end).split('\n')) {
                        // The name is 15 characters long with its colon, and trimmed() also
                        // removes the '\r' that splitting at '\n' leaves. Without this header the
                        // length stays 0 and an empty body is recorded.
                        if (line.toLower().startsWith("content-length:"))
                            length = line.mid(15).trimmed().toLongLong();
                    }
                    // The 4 is the blank line that ends the headers. With the headers ending at
                    // 100 and a length of 50, the body is complete at 154 bytes.
                    if (buffer->size() < end + 4 + length)
                        return;
                    Bodies.push_back(buffer->mid(end + 4, length));
                    buffer->clear();
                    s->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    // Closes only after the answer has been written out; the disconnected handler
                    // then cleans up.
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, [s, buffer] {
                    delete buffer;
                    // The socket is still emitting its signal here, so it must not be deleted
                    // directly.
                    s->deleteLater();
                });
            }
        });
    }

private:
    QTcpServer server_;
};

class Routes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        root_ = tmp_.path() + QStringLiteral("/");
        SetJournalFolder(root_ + QStringLiteral("SJ/"));
        settings_.ToDesktop = false;
        settings_.ToJournal = false;
    }
    // The journal folder setting outlives the fixture, so it must stop pointing into the temporary
    // folder before that is removed.
    void TearDown() override { SetJournalFolder(QString()); }
    QTemporaryDir tmp_;
    QString root_;
    THealthSettings settings_;
};

TEST_F(Routes, TheWebhookGetsEveryDocumentInOrderAfterItWasDown)
{
    // A port nobody listens on for now.
    quint16 port = 0;
    {
        // Port 0 lets the system pick a free port. The probe closes at the end of the block, so
        // connections to that port are refused until the peer listens on it.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    settings_.WebhookUrl = QStringLiteral("http://127.0.0.1:%1/alerts").arg(port);
    TAlertRoutes routes;
    routes.SetSettings(settings_);
    // Short retry times, so that the delivery after the outage falls within the wait below.
    routes.SetRetryMs(20, 200);
    std::vector<QByteArray> delivered;
    QObject::connect(&routes, &TAlertRoutes::WebhookDelivered,
                     [&](const QByteArray& json) { delivered.push_back(json); });

    routes.Route(Event(TAlertEvent::Type::Raised, "Channel 3: no sound for 20 min"));
    routes.Route(Event(TAlertEvent::Type::Cleared, "Channel 3: sound is back"));
    // The receiver is down: the first attempt fails and says so in the journal; nothing is dropped.
    ASSERT_TRUE(WaitFor([&] {
        // The file is opened anew on each try, as it may not exist at first; a failed open just
        // means waiting on.
        QFile f(DayJournalFileName(QDate::currentDate()));
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("webhook did not take the alert");
    }));
    EXPECT_EQ(routes.WebhookPending(), 2);

    WebhookPeer peer;
    ASSERT_TRUE(peer.Listen(port));
    // Waits for the sender's signal and not for the peer's bodies: the peer has a body before the
    // sender has seen the answer, and the pending count below needs the latter.
    ASSERT_TRUE(WaitFor([&] { return delivered.size() == 2; }));
    // Exactly two: the failed attempts must not lead to a document being delivered twice.
    ASSERT_EQ(peer.Bodies.size(), 2u);
    const QJsonObject first = QJsonDocument::fromJson(peer.Bodies[0]).object();
    EXPECT_EQ(first.value(QStringLiteral("event")).toString(), QStringLiteral("raised"));
    EXPECT_EQ(first.value(QStringLiteral("kind")).toString(), QStringLiteral("dead_line"));
    EXPECT_EQ(first.value(QStringLiteral("subject")).toInt(), 3);
    EXPECT_EQ(first.value(QStringLiteral("severity")).toString(), QStringLiteral("WARNING"));
    EXPECT_EQ(first.value(QStringLiteral("text")).toString(), QStringLiteral("Channel 3: no sound for 20 min"));
    // 1700000000000 ms in UTC, the start of the alert. The time of the event, 600 s later, would
    // read 22:23:20.
    EXPECT_EQ(first.value(QStringLiteral("since")).toString(), QStringLiteral("2023-11-14T22:13:20Z"));
    EXPECT_EQ(QJsonDocument::fromJson(peer.Bodies[1]).object().value(QStringLiteral("event")).toString(),
              QStringLiteral("cleared"));
    EXPECT_EQ(routes.WebhookPending(), 0);
}

TEST_F(Routes, AnAddressThatIsNoHttpAddressIsRefused)
{
    settings_.WebhookUrl = QStringLiteral("file:///etc/passwd");
    TAlertRoutes routes;
    routes.SetSettings(settings_);
    routes.Route(Event(TAlertEvent::Type::Raised, "x"));
    // Checked without waiting: the refusal must take effect, and its journal line be on disk, by
    // the time Route returns.
    EXPECT_EQ(routes.WebhookPending(), 0);
    QFile f(DayJournalFileName(QDate::currentDate()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("is not an http(s) address"));
}

TEST_F(Routes, MailGoesThroughTheSendmailOnPath)
{
    // A sendmail that keeps its arguments and the message.
    const QString bin = root_ + QStringLiteral("bin/");
    ASSERT_TRUE(QDir().mkpath(bin));
    QFile script(bin + QStringLiteral("sendmail"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // printf repeats its format for each argument, so every argument ends in "|" and their borders
    // stay visible. cat keeps the message from standard input.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s|' \"$@\" > '%1args'\ncat > '%1message'\n").arg(root_).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    // Put in front, so this script is found before an installed sendmail; the old path stays for
    // the script's own cat.
    qputenv("PATH", bin.toUtf8() + ':' + oldPath);

    // A line break in the address must not start a header of its own.
    settings_.MailTo = QStringLiteral("ops@example.org\nBcc: someone@example.org");
    TAlertRoutes routes;
    routes.SetSettings(settings_);
    int sent = 0;
    QObject::connect(&routes, &TAlertRoutes::MailSent, [&] { ++sent; });
    routes.Route(Event(TAlertEvent::Type::Raised, "Channel 3: no sound for 20 min"));
    const bool done = WaitFor([&] { return sent == 1; });
    // Set back before the assertion, which would leave the test on failure with the changed PATH
    // still in place.
    qputenv("PATH", oldPath);
    ASSERT_TRUE(done);

    QFile args(root_ + QStringLiteral("args"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // The line break has become a space and the address is still a single argument. The "--"
    // before it keeps an address that starts with a dash from being read as an option.
    EXPECT_EQ(args.readAll(), QByteArray("-i|--|ops@example.org Bcc: someone@example.org|"));
    QFile message(root_ + QStringLiteral("message"));
    ASSERT_TRUE(message.open(QIODevice::ReadOnly));
    const QByteArray m = message.readAll();
    EXPECT_TRUE(m.startsWith("To: ops@example.org Bcc: someone@example.org\n")) << m.toStdString();
    EXPECT_FALSE(m.contains("\nBcc:")) << m.toStdString();
    EXPECT_TRUE(m.contains("Subject: Sorvane-VX ")) << m.toStdString();
    EXPECT_TRUE(m.contains("Alert: Channel 3: no sound for 20 min")) << m.toStdString();
}

TEST_F(Routes, TheDesktopIsNotified)
{
    DBusSession bus;
    ASSERT_TRUE(bus.Started()) << bus.Error().toStdString();
    // The fake service has a named connection of its own, and must hold the service name before
    // the first event is routed.
    QDBusConnection service = QDBusConnection::connectToBus(bus.Address(), QStringLiteral("fake-notifications"));
    ASSERT_TRUE(service.isConnected());
    FakeNotifications fake;
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &fake,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.Notifications")));

    settings_.ToDesktop = true;
    TAlertRoutes routes;
    routes.SetSettings(settings_);
    TAlertEvent lost = Event(TAlertEvent::Type::Raised, "Card 1: capture lost");
    // Raised from the Warning that Event() sets, so the two notifications must differ in urgency:
    // 2 for this one, 1 for the cleared one.
    lost.alert.severity = TSeverity::Critical;
    routes.Route(lost);
    routes.Route(Event(TAlertEvent::Type::Cleared, "Card 1: capture is back after 5 s"));
    const bool both = WaitFor([&] { return fake.Summaries.size() == 2; });
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
    ASSERT_TRUE(both);
    EXPECT_EQ(fake.Summaries[0], QStringLiteral("Alert: Card 1: capture lost"));
    EXPECT_EQ(fake.Urgencies[0], 2); // critical
    EXPECT_EQ(fake.Summaries[1], QStringLiteral("Alert cleared: Card 1: capture is back after 5 s"));
    EXPECT_EQ(fake.Urgencies[1], 1);
}

} // namespace
