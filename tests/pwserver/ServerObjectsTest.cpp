// The server's objects on a private bus, with the prompt in this process: requests are answered in order,
// everything else is answered while a prompt is up, and clients that leave take their requests with them.

#include "pwserver/Tfrm_zn_o.h"
#include "pwserver/ZnRegistration.h"
#include "pwserver/ZnServer.h"
#include "support/DBusSession.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Safety limit for awaited events; they normally come within milliseconds.
constexpr int kSafetyLimitMs = 30000;

// Runs the event loop until the signal comes (true) or the safety limit passes (false).
template <typename Sender, typename Signal> bool AwaitSignal(Sender* sender, Signal signal)
{
    // Only signals emitted after the connection below are seen. A caller whose signal may already
    // have come checks its spy's count first, as in "asked.size() == 1 || AwaitSignal(...)".
    QEventLoop loop;
    bool came = false;
    // The loop is the context object, so the connection ends with it and a late signal cannot
    // reach the local flag that the lambda holds by reference.
    QObject::connect(sender, signal, &loop, [&] {
        came = true;
        loop.quit();
    });
    // If the limit passes first, the loop quits with the flag still false. The timer is tied to
    // the loop too and does nothing once the loop is gone.
    QTimer::singleShot(kSafetyLimitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return came;
}

// True means that a reply came, and an error reply counts as one. Callers therefore look at
// isError() or go through Answer() afterwards.
bool AwaitReply(QDBusPendingCall& call)
{
    if (call.isFinished())
        return true;
    QDBusPendingCallWatcher watcher(call);
    return AwaitSignal(&watcher, &QDBusPendingCallWatcher::finished);
}

// The four arguments of PW_Check in their order. Only the password matters to the outcome: an
// empty one is passed without a prompt.
QVariantList Check(const QString& password)
{
    return {QStringLiteral("Sorvane-VX"), QStringLiteral("Sorvane-VX - Password"), QStringLiteral("Exit"), password};
}

// Server, prompt and clients share this process and its main thread, with one named bus connection
// for the server and one for each client. The server can answer only while the event loop runs, so
// the tests send calls without blocking and then wait in AwaitReply or AwaitSignal.
class ServerObjectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bus = std::make_unique<DBusSession>();
        // A fatal failure here skips the test body, but TearDown still runs and has to cope with a
        // server that was never made.
        ASSERT_TRUE(bus->Started()) << bus->Error().toStdString();
    }
    void TearDown() override
    {
        // The server goes first, because it holds a plain pointer to the prompt and uses the bus
        // connection. The connections are then closed by name before the bus itself ends. Qt keeps
        // them by name for the whole process, so one left behind would be handed to the next test,
        // still tied to a bus that is gone.
        server.reset();
        for (const QString& name : clients)
            QDBusConnection::disconnectFromBus(name);
        QDBusConnection::disconnectFromBus(QStringLiteral("server"));
        bus.reset();
    }

    // A null prompt stands for a server without a display. The new server is constructed before
    // the old one in the pointer is destroyed, so a test that starts a second one resets the first
    // beforehand.
    void StartServer(Tfrm_zn_o* withPrompt, TZnClass cls = TZnClass::Main)
    {
        server = std::make_unique<TZnServer>(QDBusConnection::connectToBus(bus->Address(), QStringLiteral("server")),
                                             cls, withPrompt);
        QString error;
        ASSERT_TRUE(server->Start(&error)) << error.toStdString();
    }

    // A client connection by name, opened on first use. Callers hold no copy of it, so Leave closes it.
    QDBusConnection Client(const QString& name)
    {
        if (!clients.contains(name)) {
            clients << name;
            return QDBusConnection::connectToBus(bus->Address(), name);
        }
        return QDBusConnection(name);
    }
    void Leave(const QString& name)
    {
        // Forgetting the name lets a later Client() call with it open a new connection instead of
        // looking up the closed one.
        clients.removeAll(name);
        // The client says no goodbye to the server, which has to notice the lost connection by
        // itself.
        QDBusConnection::disconnectFromBus(name);
    }

    // The interface name is left empty, so the member is looked up by its name alone. The default
    // path is the server's root object; other paths are those returned by PavexSrv.
    static QDBusPendingCall Send(QDBusConnection connection, const QString& member, const QVariantList& args = {},
                                 const QString& path = QStringLiteral("/"))
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("zn_o.Main"), path, QString(), member);
        call.setArguments(args);
        return connection.asyncCall(call, kSafetyLimitMs);
    }

    // Call it after AwaitReply: reading the value of an unfinished call would block the thread the
    // server needs. An error reply is recorded as a test failure, so a false expected by a test
    // cannot be met by an error.
    static bool Answer(const QDBusPendingCall& call)
    {
        const QDBusPendingReply<bool> reply(call);
        EXPECT_FALSE(reply.isError()) << reply.error().message().toStdString();
        return reply.isValid() && reply.value();
    }

    std::unique_ptr<DBusSession> bus;
    std::unique_ptr<TZnServer> server;
    Tfrm_zn_o prompt;
    QStringList clients;
};

TEST_F(ServerObjectsTest, ChecksAreAnsweredInOrderWhileOtherCallsGoOn)
{
    StartServer(&prompt);
    QSignalSpy asked(&prompt, &Tfrm_zn_o::Asked);

    QDBusPendingCall a =
        Send(Client(QStringLiteral("first")), QStringLiteral("PW_Check"), Check(QStringLiteral("Right")));
    ASSERT_TRUE(asked.size() == 1 || AwaitSignal(&prompt, &Tfrm_zn_o::Asked));
    // Sent only once the first prompt is up, because the bus promises no order between calls from
    // two different connections.
    QDBusPendingCall b =
        Send(Client(QStringLiteral("second")), QStringLiteral("PW_Check"), Check(QStringLiteral("Other")));
    // The server is not stuck in the prompt: other calls are answered meanwhile.
    QDBusPendingCall close = Send(Client(QStringLiteral("second")), QStringLiteral("CloseApp"));
    ASSERT_TRUE(AwaitReply(close));
    EXPECT_FALSE(close.isError());
    // CloseApp travelled on the same connection after this check, so its reply shows that the
    // check had already reached the server and is waiting its turn.
    EXPECT_FALSE(b.isFinished());
    EXPECT_EQ(asked.size(), 1) << "a second prompt while the first is up";

    QTest::keyClicks(prompt.ed_Psw, QStringLiteral("Right"));
    QTest::keyClick(prompt.ed_Psw, Qt::Key_Return);
    ASSERT_TRUE(AwaitReply(a));
    EXPECT_TRUE(Answer(a));

    // The spy counts from the start of the test, so the second client's prompt brings the count to
    // 2.
    ASSERT_TRUE(asked.size() == 2 || AwaitSignal(&prompt, &Tfrm_zn_o::Asked));
    EXPECT_TRUE(prompt.ed_Psw->text().isEmpty()) << "the first answer is left in the edit";
    prompt.close(); // the close button, nothing typed
    ASSERT_TRUE(AwaitReply(b));
    EXPECT_FALSE(Answer(b));
}

// A client's texts (PW_Texts) speak in its prompts; another client's prompts keep the English ones. A wrong
// password is tried again in the same prompt, and only the right one answers true.
TEST_F(ServerObjectsTest, EachClientsPromptSpeaksItsTextsAndGivesAnotherTry)
{
    StartServer(&prompt);
    QSignalSpy asked(&prompt, &Tfrm_zn_o::Asked);
    // The order is the OK text, the Cancel text and the message for a wrong try, with %1 for the
    // tries left.
    const QStringList russian{QStringLiteral("Ок"), QStringLiteral("Отмена"), QStringLiteral("Неверный пароль: %1")};
    // The braces make the whole list a single argument of PW_Texts, not three separate strings.
    QDBusPendingCall texts = Send(Client(QStringLiteral("ru")), QStringLiteral("PW_Texts"), {russian});
    ASSERT_TRUE(AwaitReply(texts));
    EXPECT_FALSE(texts.isError()) << texts.error().message().toStdString();
    QDBusPendingCall ru =
        Send(Client(QStringLiteral("ru")), QStringLiteral("PW_Check"), Check(QStringLiteral("Right")));
    ASSERT_TRUE(asked.size() == 1 || AwaitSignal(&prompt, &Tfrm_zn_o::Asked));
    EXPECT_EQ(prompt.BtB_Cancel->text(), QStringLiteral("Отмена"));
    QTest::keyClicks(prompt.ed_Psw, QStringLiteral("wrong"));
    QTest::keyClick(prompt.ed_Psw, Qt::Key_Return);
    // One of the three tries is used, so the message shows 2.
    EXPECT_EQ(prompt.lbl_Wrong->text(), QStringLiteral("Неверный пароль: 2"));
    // The wrong try is settled inside the prompt; the caller hears nothing until the prompt is
    // finished.
    EXPECT_FALSE(ru.isFinished());
    QTest::keyClicks(prompt.ed_Psw, QStringLiteral("Right"));
    QTest::keyClick(prompt.ed_Psw, Qt::Key_Return);
    ASSERT_TRUE(AwaitReply(ru));
    EXPECT_TRUE(Answer(ru));

    QDBusPendingCall en =
        Send(Client(QStringLiteral("en")), QStringLiteral("PW_Check"), Check(QStringLiteral("Right")));
    ASSERT_TRUE(asked.size() == 2 || AwaitSignal(&prompt, &Tfrm_zn_o::Asked));
    // Both clients are served by the same prompt object, so the texts must be set anew for each
    // request or the Russian ones would stay.
    EXPECT_EQ(prompt.BtB_Cancel->text(), QStringLiteral("Cancel"));
    QTest::mouseClick(prompt.BtB_Cancel, Qt::LeftButton);
    ASSERT_TRUE(AwaitReply(en));
    EXPECT_FALSE(Answer(en));
}

TEST_F(ServerObjectsTest, EmptyPasswordPassesWithoutAPrompt)
{
    StartServer(&prompt);
    QSignalSpy asked(&prompt, &Tfrm_zn_o::Asked);
    QDBusPendingCall call = Send(Client(QStringLiteral("c")), QStringLiteral("PW_Check"), Check(QString()));
    ASSERT_TRUE(AwaitReply(call));
    EXPECT_TRUE(Answer(call));
    // The true answer came without the prompt ever being asked, not from a prompt that closed
    // quickly.
    EXPECT_EQ(asked.size(), 0);
    EXPECT_FALSE(prompt.isVisible());
}

TEST_F(ServerObjectsTest, WithoutAScreenAPasswordCheckFailsInsteadOfWaiting)
{
    StartServer(nullptr);
    QDBusPendingCall refused =
        Send(Client(QStringLiteral("c")), QStringLiteral("PW_Check"), Check(QStringLiteral("x")));
    ASSERT_TRUE(AwaitReply(refused));
    EXPECT_TRUE(refused.isError());
    // Without a prompt the caller gets a named error and not a false answer, so it can tell a
    // missing display from a refused password.
    EXPECT_EQ(refused.error().name(), QStringLiteral("zn_o.Error.NoDisplay"));
    EXPECT_FALSE(refused.error().message().contains(u'x')) << "the error repeats the password";
    // An empty password needs no prompt, so it passes even on a server that has none.
    QDBusPendingCall empty = Send(Client(QStringLiteral("c")), QStringLiteral("PW_Check"), Check(QString()));
    ASSERT_TRUE(AwaitReply(empty));
    EXPECT_TRUE(Answer(empty));
}

TEST_F(ServerObjectsTest, ALeavingClientTakesItsPromptAndTheLastEndsTheServer)
{
    StartServer(&prompt);
    QSignalSpy asked(&prompt, &Tfrm_zn_o::Asked);
    QSignalSpy lastLeft(server.get(), &TZnServer::LastClientLeft);

    QDBusPendingCall a =
        Send(Client(QStringLiteral("first")), QStringLiteral("PW_Check"), Check(QStringLiteral("one")));
    ASSERT_TRUE(asked.size() == 1 || AwaitSignal(&prompt, &Tfrm_zn_o::Asked));
    QDBusPendingCall b =
        Send(Client(QStringLiteral("second")), QStringLiteral("PW_Check"), Check(QStringLiteral("two")));
    QDBusPendingCall probe =
        Send(Client(QStringLiteral("second")), QStringLiteral("CloseApp")); // the server now knows both clients
    ASSERT_TRUE(AwaitReply(probe));

    // Typed but not confirmed, so that text is left in the edit when its client goes. The check
    // for an empty edit below would prove nothing without it.
    QTest::keyClicks(prompt.ed_Psw, QStringLiteral("one"));
    Leave(QStringLiteral("first")); // its prompt goes, the next asker's comes
    // The reply to the first check is not awaited, as its caller has left. The sign that the
    // request was dropped is the second Asked signal.
    ASSERT_TRUE(asked.size() == 2 || AwaitSignal(&prompt, &Tfrm_zn_o::Asked));
    EXPECT_TRUE(prompt.ed_Psw->text().isEmpty());
    // The second client is still connected, so the server must not report the last one gone yet.
    EXPECT_EQ(lastLeft.size(), 0);

    QTest::keyClicks(prompt.ed_Psw, QStringLiteral("two"));
    QTest::mouseClick(prompt.BtB_Close, Qt::LeftButton);
    ASSERT_TRUE(AwaitReply(b));
    EXPECT_TRUE(Answer(b));

    Leave(QStringLiteral("second"));
    ASSERT_TRUE(lastLeft.size() == 1 || AwaitSignal(server.get(), &TZnServer::LastClientLeft));
    EXPECT_EQ(server->ClientCount(), 0);
}

TEST_F(ServerObjectsTest, PavexSrvObjectsAreLimitedAndLeaveWithTheirClient)
{
    StartServer(&prompt);
    QString firstPath;
    // Uses up the client's whole allowance; the next request must be the first to be refused. The
    // first path is kept to check the object's life later.
    for (int i = 0; i < TZnServer::kMaxObjectsPerClient; ++i) {
        QDBusPendingCall made = Send(Client(QStringLiteral("owner")), QStringLiteral("PavexSrv"));
        ASSERT_TRUE(AwaitReply(made));
        const QDBusPendingReply<QDBusObjectPath> path(made);
        ASSERT_TRUE(path.isValid()) << path.error().message().toStdString();
        if (firstPath.isEmpty())
            firstPath = path.value().path();
    }
    QDBusPendingCall tooMany = Send(Client(QStringLiteral("owner")), QStringLiteral("PavexSrv"));
    ASSERT_TRUE(AwaitReply(tooMany));
    // The limit is reported as the standard D-Bus error, and the objects already made remain
    // usable, as the next call shows.
    EXPECT_EQ(tooMany.error().type(), QDBusError::LimitsExceeded);

    // An object can be called by a client that did not create it. This call also makes the second
    // client known to the server, which is why one client is counted at the end.
    QDBusPendingCall reached = Send(Client(QStringLiteral("other")), QStringLiteral("CheckLink"), {}, firstPath);
    ASSERT_TRUE(AwaitReply(reached));
    EXPECT_FALSE(reached.isError());

    QSignalSpy left(server.get(), &TZnServer::ClientLeft);
    Leave(QStringLiteral("owner"));
    ASSERT_TRUE(left.size() == 1 || AwaitSignal(server.get(), &TZnServer::ClientLeft));
    // The other client stays, and so does the server; the owner's objects are gone.
    QDBusPendingCall after = Send(Client(QStringLiteral("other")), QStringLiteral("CheckLink"), {}, firstPath);
    ASSERT_TRUE(AwaitReply(after));
    // The same call that succeeded before now finds no object at the path, although its sender is
    // still connected: the object's life follows its creator and not its users.
    EXPECT_EQ(after.error().type(), QDBusError::UnknownObject);
    EXPECT_EQ(server->ClientCount(), 1);
}

TEST_F(ServerObjectsTest, RegisteredTypeInformationDescribesTheLiveObjects)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    qputenv("XDG_DATA_HOME", data.path().toUtf8()); // the session's own folder comes back in TearDown
    QString error;
    ASSERT_TRUE(ZnRegistration::Register(QStringLiteral("/opt/Sorvane VX/zn_o"), &error)) << error.toStdString();

    QFile service(ZnRegistration::ServiceDir() + QStringLiteral("zn_o.Main.service"));
    ASSERT_TRUE(service.open(QIODevice::ReadOnly));
    // The program path contains a space, so it must be quoted in Exec, or the command would be
    // split at the space.
    EXPECT_EQ(QString::fromUtf8(service.readAll()),
              QStringLiteral("[D-BUS Service]\nName=zn_o.Main\nExec='/opt/Sorvane VX/zn_o' /AUTOMATION Main\n"));

    // For each class, compares the interface description stored by Register with what a running
    // server of that class reports about itself.
    for (TZnClass cls : {TZnClass::Main, TZnClass::PavexSrv}) {
        const bool isMain = cls == TZnClass::Main;
        SCOPED_TRACE(isMain ? "Main" : "PavexSrv");
        StartServer(isMain ? &prompt : nullptr, cls);
        QFile file(ZnRegistration::InterfaceDir()
                   + (isMain ? QStringLiteral("zn_o.IMain.xml") : QStringLiteral("zn_o.IPavexSrv.xml")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString stored = QString::fromUtf8(file.readAll());
        const qsizetype from = stored.indexOf(QStringLiteral("  <interface"));
        // "</interface>" is 12 characters long; 13 takes in the one after it as well. With the two
        // leading spaces in the search above, the slice covers the whole indented block.
        const qsizetype to = stored.indexOf(QStringLiteral("</interface>")) + 13;
        // A search that finds nothing returns -1, which stops the test here before a wrong slice
        // is compared.
        ASSERT_GT(from, 0);

        QDBusMessage introspect = QDBusMessage::createMethodCall(TZnServer::BusName(cls), QStringLiteral("/"),
                                                                 QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                                 QStringLiteral("Introspect"));
        QDBusPendingCall call = Client(QStringLiteral("look") + QString::number(int(cls))).asyncCall(introspect);
        ASSERT_TRUE(AwaitReply(call));
        const QDBusPendingReply<QString> live(call);
        ASSERT_TRUE(live.isValid());
        // The live answer may describe more than this one interface, so the stored block has to
        // occur in it word for word, spaces included, but need not be all of it.
        EXPECT_TRUE(live.value().contains(stored.mid(from, to - from))) << live.value().toStdString();
        // Both steps are needed before the next round: it connects under the same name "server",
        // and connectToBus would return the existing connection if that were still open.
        server.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("server"));
    }

    // The activation file holds one key per line, so a line break in the path would add a second
    // Exec line. Register has to refuse such a path.
    EXPECT_FALSE(ZnRegistration::Register(QStringLiteral("/opt/evil\nExec=/bin/sh"), &error));
    ASSERT_TRUE(ZnRegistration::Unregister(&error)) << error.toStdString();
    for (const QString& path : ZnRegistration::RegisteredFiles())
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    EXPECT_TRUE(ZnRegistration::Unregister(&error)) << "nothing left to remove is fine";
}

// "/REGSERVER" replaces a link placed at its activation file instead of writing through it.
TEST(ZnRegistrationFiles, ActivationFileIsNeverWrittenThroughALink)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    // This test has no fixture to put the variable back, so it keeps the old value and restores it
    // at the end.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    const QString service = ZnRegistration::ServiceDir() + QStringLiteral("zn_o.Main.service");
    const QString target = data.path() + QStringLiteral("/victim");
    {
        // The inner block closes the file, so its text is on disk before Register runs.
        QFile victim(target);
        ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
        victim.write("keep me\n");
    }
    // Nothing is registered yet in this new data folder, so the folder for the link has to be made
    // first.
    ASSERT_TRUE(QDir().mkpath(ZnRegistration::ServiceDir()));
    // The link stands at the activation file's path and points to the other file. Opening that
    // path for writing would follow the link and overwrite the target.
    ASSERT_TRUE(QFile::link(target, service));
    QString error;
    EXPECT_TRUE(ZnRegistration::Register(QStringLiteral("/opt/sorva/zn_o"), &error)) << error.toStdString();
    // Success alone would not show the difference, since writing through the link succeeds as
    // well. The path must now be a file of its own, and the target must keep its text.
    EXPECT_FALSE(QFileInfo(service).isSymLink());
    QFile victim(target);
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(victim.readAll(), QByteArray("keep me\n"));
    ZnRegistration::Unregister(&error);
    qputenv("XDG_DATA_HOME", saved);
}

} // namespace
