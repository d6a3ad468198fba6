// The link to automation servers, run against the real password server on a private bus.

#include "BusProbe.h"
#include "automation/AutoActivation.h"
#include "automation/PasswordServerCheck.h"
#include "automation/TGlobalServer.h"
#include "automation/TServer.h"
#include "support/DBusSession.h"

#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

const QString kMain = QStringLiteral("zn_o.Main");

// Arguments for a password check that needs no person: the last one, the expected password, is
// empty, and such a check passes without a prompt. That makes it usable on the offscreen platform.
QVariantList EmptyCheck()
{
    return {QStringLiteral("Sorvane-VX"), QStringLiteral("Sorvane-VX - Password"), QStringLiteral("Exit"), QString()};
}

// Tells an identifier without an entry (-1) from an entry whose users have all left (0).
int UsersOf(const QString& progId)
{
    const TGlobalServer* entry = TGlobalServer::At(TGlobalServer::IndexOf(progId));
    return entry ? entry->UserCount() : -1;
}

class ServerLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bus = std::make_unique<DBusSession>(
            QMap<QString, QString>{{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});
        ASSERT_TRUE(bus->Started()) << bus->Error().toStdString();
        ASSERT_EQ(bus->Run(BinPath(QStringLiteral("zn_o")), {QStringLiteral("/REGSERVER")}), 0);
        probe = std::make_unique<BusProbe>(bus->Address());
        ASSERT_TRUE(probe->Connected());
    }
    void TearDown() override
    {
        probe.reset();
        bus.reset();
    }

    std::unique_ptr<DBusSession> bus;
    std::unique_ptr<BusProbe> probe;
};

TEST_F(ServerLinkTest, UsersShareOneServerUntilTheLastReleasesIt)
{
    QString server;
    {
        // The scope decides when the last link goes; the checks after it see the table and the bus
        // without users.
        TServer first(kMain);
        auto second = std::make_unique<TServer>(QStringLiteral("ZN_O.main")); // same entry, other case
        TAutoObject a = first.GetObject();
        TAutoObject b = second->GetObject();
        ASSERT_FALSE(a.IsNull());
        EXPECT_TRUE(a.SameObject(b));
        EXPECT_EQ(UsersOf(QStringLiteral("zn_o.main")), 2);
        EXPECT_TRUE(b.Call(QStringLiteral("PW_Check"), EmptyCheck()).Value().toBool());
        server = probe->Owner(kMain);
        // Both are the unique connection name the bus gave the server process, so equality shows
        // that the object belongs to the present owner of the name.
        EXPECT_EQ(server, a.Service());

        // The handles and one of the two links go, which leaves one user. The server has to
        // survive this, or the next GetObject would meet another connection name.
        a = b = TAutoObject();
        second.reset();
        EXPECT_EQ(UsersOf(kMain), 1);
        const TAutoObject again = first.GetObject(); // probes the same, still running server
        EXPECT_EQ(again.Service(), server);
        EXPECT_TRUE(again.Call(QStringLiteral("PW_Check"), EmptyCheck()).Ok());
    }
    // Zero, not -1: the entry stays in the table after its last user.
    EXPECT_EQ(UsersOf(kMain), 0);
    EXPECT_TRUE(probe->WaitForNameGone(kMain)) << "the server stays after its last user left";
}

TEST_F(ServerLinkTest, KilledServerIsReplacedAtTheNextGetObject)
{
    TServer link(kMain);
    const TAutoObject before = link.GetObject();
    ASSERT_FALSE(before.IsNull());
    // The process is looked up by its connection name, so the kill hits exactly the server that
    // this object talks to.
    const qint64 pid = probe->Pid(before.Service());
    ASSERT_GT(pid, 0);
    // SIGKILL cannot be handled, so the server gets no chance to leave in good order or to tell
    // its clients.
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    // The bus must have noticed the death first, otherwise the next call could race with it.
    ASSERT_TRUE(probe->WaitForNameGone(kMain));

    // The old object stays bound to the dead connection. It reports the loss and is not moved to a
    // new server; only GetObject brings one.
    EXPECT_EQ(before.Call(QStringLiteral("CloseApp")).error, TAutoError::ServerGone);
    const TAutoObject after = link.GetObject();
    ASSERT_FALSE(after.IsNull());
    // A bus does not give a unique name twice, so a different one proves a new connection.
    EXPECT_NE(after.Service(), before.Service());
    EXPECT_TRUE(CheckPasswordByServer(link, QStringLiteral("Sorvane-VX"), QStringLiteral("Exit"), QString()));
}

TEST_F(ServerLinkTest, ProgIDsFindTheirServerIgnoringLetterCase)
{
    // All objects are kept until the end, so no server ends in between.
    std::vector<TAutoObject> objects;
    for (const char* progId : {"zn_o.Main", "ZN_O.MAIN", "zn_o.main", "zn_o.PavexSrv", "ZN_O.pavexsrv"}) {
        SCOPED_TRACE(progId);
        objects.push_back(CreateAutoObject(QString::fromLatin1(progId)));
        ASSERT_FALSE(objects.back().IsNull());
        // The two objects have different members: the main object has no CheckLink, so it is asked
        // for CloseApp, which leaves the server running.
        const bool isMain = QString::fromLatin1(progId).contains(QLatin1String("main"), Qt::CaseInsensitive);
        EXPECT_TRUE(objects.back().Call(QLatin1String(isMain ? "CloseApp" : "CheckLink")).Ok());
    }
}

TEST_F(ServerLinkTest, UnreachableServersGiveANullObjectWhoseCallsFail)
{
    // Both service files are well formed, so these identifiers get as far as the start of a
    // program and fail there.
    ASSERT_TRUE(bus->AddService(QStringLiteral("Broken.Server"), QStringLiteral("/bin/false")));
    ASSERT_TRUE(bus->AddService(QStringLiteral("Missing.Server"), QStringLiteral("/nonexistent/server")));
    // Three ways for a start to fail come first, then identifiers that break the rules for bus
    // names. All must end in the same null object, so a caller has one case to handle.
    const struct {
        const char* progId;
        const char* why;
    } cases[] = {
        {"NUV.NuvOLE", "not registered"},
        {"Broken.Server", "its program ends at once"},
        {"Missing.Server", "its program does not exist"},
        {"", "empty identifier"},
        {"zn_o", "not a bus name"},
        {"zn o.Main", "not a bus name"},
        {"zn_o.Main/../x", "not a bus name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TServer link(QString::fromLatin1(c.progId));
        const TAutoObject object = link.GetObject();
        EXPECT_TRUE(object.IsNull());
        // The error is the same whatever the member is called, even for names that exist on other
        // servers.
        for (const char* member : {"CheckLink", "PW_Check", "Number_Get"})
            EXPECT_EQ(object.Call(QString::fromLatin1(member)).error, TAutoError::NullObject);
        // With a reachable server an empty password passes, so a refusal here can come only from
        // the lack of a server.
        EXPECT_FALSE(CheckPasswordByServer(link, QStringLiteral("Sorvane-VX"), QStringLiteral("Exit"), QString()))
            << "an unreachable server must refuse even an empty password";
    }
}

TEST_F(ServerLinkTest, AServerThatNeverTakesItsNameIsGivenUp)
{
    // The program runs but never joins the bus; creation gives up at its own limit, not the bus's.
    ASSERT_TRUE(bus->AddService(QStringLiteral("Hung.Server"), QStringLiteral("/bin/sleep 600")));
    TServer link(QStringLiteral("Hung.Server"));
    EXPECT_TRUE(link.GetObject().IsNull());
}

TEST_F(ServerLinkTest, UnregisteredServerIsNoLongerStarted)
{
    // The fixture has registered the server, so this undoes a real registration; no server has
    // been started on this bus yet that could still answer.
    ASSERT_EQ(bus->Run(BinPath(QStringLiteral("zn_o")), {QStringLiteral("/UNREGSERVER")}), 0);
    EXPECT_FALSE(QFile::exists(bus->ServiceDir() + QStringLiteral("zn_o.Main.service")));
    EXPECT_TRUE(CreateAutoObject(kMain).IsNull());
}

TEST_F(ServerLinkTest, MainAndPavexSrvAnswerAsDescribed)
{
    TServer link(kMain);
    const TAutoObject main = link.GetObject();
    ASSERT_FALSE(main.IsNull());
    // The main object has no "CheckLink": the probe's "unknown member" answer counts as alive.
    EXPECT_EQ(main.Call(QStringLiteral("CheckLink")).error, TAutoError::UnknownMember);
    // Two integers in place of four strings: a member is matched together with its argument types,
    // so the mismatch counts as an unknown member and not as bad arguments.
    EXPECT_EQ(main.Call(QStringLiteral("PW_Check"), {1, 2}).error, TAutoError::UnknownMember);
    EXPECT_TRUE(main.Call(QStringLiteral("CloseApp")).Ok());
    EXPECT_TRUE(main.Call(QStringLiteral("PW_Check"), EmptyCheck()).Value().toBool())
        << "CloseApp must not end the server";

    // The main object answers with the path of another object on the same server. ObjectAt turns
    // that path into an object that can be called.
    const TAutoResult created = main.Call(QStringLiteral("PavexSrv"));
    ASSERT_TRUE(created.Ok()) << created.errorText.toStdString();
    const TAutoObject srv = main.ObjectAt(created.Value().value<QDBusObjectPath>().path());
    const struct {
        const char* member;
        QVariantList args;
    } members[] = {
        {"SetSrvState", {2}},
        {"Busy", {}},
        {"DocOpen", {QStringLiteral("a.wav")}},
        {"CfgOpen", {QStringLiteral("Sorva_VX.CFQ")}},
        {"CfgSave", {QStringLiteral("Sorva_VX.CFQ")}},
        {"CheckLink", {}},
    };
    for (const auto& m : members) {
        SCOPED_TRACE(m.member);
        // Success and an empty value are checked apart: a failed call has no useful value either,
        // so the second check alone would prove little.
        const TAutoResult r = srv.Call(QString::fromLatin1(m.member), m.args);
        EXPECT_TRUE(r.Ok()) << r.errorName.toStdString();
        EXPECT_FALSE(r.Value().isValid()) << "the members return nothing (Busy: an empty value)";
    }

    // The same members are also reachable without the main object, by an identifier of their own.
    TServer direct(QStringLiteral("zn_o.PavexSrv"));
    EXPECT_TRUE(direct.GetObject().Call(QStringLiteral("CheckLink")).Ok());
}

TEST_F(ServerLinkTest, APromptNobodyCanSeeIsRefusedAtOnce)
{
    // These tests run the server on the offscreen platform: no person could answer a prompt there.
    TServer link(kMain);
    const TAutoResult r = link.GetObject().Call(
        QStringLiteral("PW_Check"),
        {QStringLiteral("A"), QStringLiteral("A - Password"), QStringLiteral("Exit"), QStringLiteral("Secret")});
    EXPECT_EQ(r.error, TAutoError::ServerError);
    EXPECT_EQ(r.errorName, QStringLiteral("zn_o.Error.NoDisplay"));
    EXPECT_FALSE(r.errorText.contains(QStringLiteral("Secret")));
    EXPECT_FALSE(CheckPasswordByServer(link, QStringLiteral("A"), QStringLiteral("Exit"), QStringLiteral("Secret")));
}

TEST_F(ServerLinkTest, ActivationWorksFromAFolderWithAwkwardCharacters)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Holds spaces, both kinds of quotes, a dollar sign, a backslash and backticks, each special
    // to a shell or to the command line of a service file. The \\n is a backslash and the letter
    // n, not a line break.
    const QString folder = dir.filePath(QStringLiteral("it's a \"folder\" $HOME \\n `x`"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString copy = folder + QStringLiteral("/zn_o");
    ASSERT_TRUE(QFile::copy(BinPath(QStringLiteral("zn_o")), copy));
    // This second registration takes the place of the fixture's, so the bus now starts the copy.
    ASSERT_EQ(bus->Run(copy, {QStringLiteral("/REGSERVER")}), 0);

    const TAutoObject object = CreateAutoObject(kMain);
    ASSERT_FALSE(object.IsNull()) << bus->LogText().toStdString();
    const qint64 pid = probe->Pid(object.Service());
    // The kernel's link to the running program shows which file was really started; an answer
    // alone could come from the first registration.
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget(), QFileInfo(copy).absoluteFilePath());
}

} // namespace

// Only the error's name decides its kind, so no bus is needed here.
TEST(AutoErrors, BusErrorsSortIntoKinds)
{
    // No reply counts as a lost server, the same as a name without an owner. The last two rows
    // show the remaining kind: the server's own errors and bus errors outside the other groups
    // both become ServerError.
    const struct {
        const char* name;
        TAutoError kind;
    } cases[] = {
        {"org.freedesktop.DBus.Error.ServiceUnknown", TAutoError::ServerGone},
        {"org.freedesktop.DBus.Error.NoReply", TAutoError::ServerGone},
        {"org.freedesktop.DBus.Error.Disconnected", TAutoError::ServerGone},
        {"org.freedesktop.DBus.Error.NameHasNoOwner", TAutoError::ServerGone},
        {"org.freedesktop.DBus.Error.UnknownMethod", TAutoError::UnknownMember},
        {"org.freedesktop.DBus.Error.UnknownObject", TAutoError::UnknownMember},
        {"org.freedesktop.DBus.Error.InvalidArgs", TAutoError::BadArguments},
        {"zn_o.Error.NoDisplay", TAutoError::ServerError},
        {"org.freedesktop.DBus.Error.AccessDenied", TAutoError::ServerError},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyBusError(QString::fromLatin1(c.name)), c.kind) << c.name;
}

TEST(AutoErrors, ProgIDsMustBeBusNames)
{
    for (const char* good : {"zn_o.Main", "NUV.NuvOLE", "a.b-c._d"})
        EXPECT_TRUE(IsValidProgID(QString::fromLatin1(good))) << good;
    // In turn: empty, no dot, an empty part at the start, middle and end, a part that begins with
    // a digit (first and second), a unique connection name, and two characters that are not
    // allowed.
    for (const char* bad : {"", "zn_o", ".a.b", "a..b", "a.b.", "1a.b", "a.1b", ":1.5", "a.b/c", "a b.c"})
        EXPECT_FALSE(IsValidProgID(QString::fromLatin1(bad))) << bad;
    // 2 + 300 = 302 characters, above the 255 that D-Bus allows for a name.
    EXPECT_FALSE(IsValidProgID(QStringLiteral("a.") + QString(300, u'b')));
}
