// The web service's core without the network: strict request parts, accounts, sessions, the sign-in limit and
// the audit chain.

#include "web/WebAccounts.h"
#include "web/WebAudit.h"
#include "web/WebCrypto.h"
#include "web/WebRateLimit.h"
#include "web/WebRequestParts.h"
#include "web/WebSessions.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Returns just the permission bits: a regular file's st_mode of 0100600 masked with 0777 gives
// 0600. A failed stat gives -1, which equals no real mode, so a missing file fails the comparison
// instead of passing by chance.
int modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// A file that can't be opened reads as empty bytes. A check that some text is absent would
// therefore also pass on a missing file, so callers pair it with a check that needs the file to
// exist.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content. It must return void because ASSERT_TRUE leaves the function with a
// plain return, and a failure there ends this helper, not the test that called it. The QFile
// destructor closes and flushes, so the bytes are on disk when the caller goes on.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// googletest builds a new fixture for each test, so each one starts with an empty directory, which
// QTemporaryDir deletes afterwards. dir ends in a slash, so tests append bare file names to it.
class WebCore : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString dir;
    void SetUp() override
    {
        // Comes before any account or session work, so a failure to set up the crypto is reported
        // here and not as a puzzling hash failure later.
        ASSERT_TRUE(WebCrypto::Init());
        ASSERT_TRUE(tmp.isValid());
        dir = tmp.path() + QLatin1Char('/');
    }
};

TEST(WebRequestParts, DayNamesAreExactlyTwoDigitsThreeTimesAndARealDate)
{
    // The order is month, day, year: 13.01.26 is refused for its month. 02.29.28 passes because
    // 2028 is a leap year, while 02.29.27 fails. The explicit length of 10 in the fromUtf8 row
    // keeps the NUL and the x after it; without a length the string would end at the NUL and look
    // like a good name.
    const struct {
        QString text;
        bool good;
    } cases[] = {
        {QStringLiteral("12.14.26"), true},
        {QStringLiteral("02.29.28"), true},
        {QStringLiteral("02.29.27"), false},
        {QStringLiteral("13.01.26"), false},
        {QStringLiteral("00.10.26"), false},
        {QStringLiteral("1.14.26"), false},
        {QStringLiteral("12.14.2026"), false},
        {QStringLiteral("12.14.26.cds"), false},
        {QStringLiteral("../12.14.26"), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("%2e%2e"), false},
        {QStringLiteral("/etc/passwd"), false},
        {QStringLiteral("12.14.26\n"), false},
        {QString::fromUtf8("12.14.26\0x", 10), false},
        {QStringLiteral("12-14-26"), false},
        {QStringLiteral("\u0661\u0662.14.26"), false}, // digits of another script
        {QString(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseDayName(c.text).has_value(), c.good) << c.text.toStdString();
    // The table name is the same day text with its suffix, so leading zeros must survive the trip
    // through the parsed date.
    EXPECT_EQ(DayTableName(*ParseDayName(QStringLiteral("02.03.27"))), QStringLiteral("02.03.27.cds"));
}

TEST(WebRequestParts, RecordNumbersAreDigitsOnly)
{
    // Nine digits is the longest number accepted: 999999999 passes and 1000000000 is refused. The
    // length given for "1\0" keeps the NUL in the string, so the parser really sees it.
    const struct {
        QString text;
        qint64 value; // -1: refused
    } cases[] = {
        {QStringLiteral("0"), 0},           {QStringLiteral("42"), 42},        {QStringLiteral("999999999"), 999999999},
        {QStringLiteral("1000000000"), -1}, {QStringLiteral("-1"), -1},        {QStringLiteral("+1"), -1},
        {QStringLiteral(" 1"), -1},         {QStringLiteral("1e3"), -1},       {QStringLiteral("0x10"), -1},
        {QStringLiteral("1/../2"), -1},     {QString::fromUtf8("1\0", 2), -1}, {QString(), -1},
    };
    for (const auto& c : cases) {
        const auto v = ParseRecordNumber(c.text);
        // -1 can stand for a refusal because signs are refused too, so no accepted number is
        // negative.
        EXPECT_EQ(v ? *v : -1, c.value) << c.text.toStdString();
    }
}

TEST(WebRequestParts, RangeHeaders)
{
    const qint64 size = 1000;
    // With 1000 bytes the valid offsets are 0 to 999. An end past the file is clipped, so 900-5000
    // becomes 900-999. A suffix counts back from the end: -100 starts at 1000 - 100 = 900, and
    // -5000 is clipped to start at 0. A well-formed range with no byte in the file is
    // Unsatisfiable. Reversed, multiple, foreign-unit or overflowing ranges are ignored and give
    // Whole.
    const struct {
        const char* header;
        THttpRange::Kind kind;
        qint64 first, last;
    } cases[] = {
        {"", THttpRange::Whole, 0, -1},
        {"bytes=0-", THttpRange::Part, 0, 999},
        {"bytes=0-0", THttpRange::Part, 0, 0},
        {"bytes=100-199", THttpRange::Part, 100, 199},
        {"bytes=900-5000", THttpRange::Part, 900, 999},
        {"bytes=-100", THttpRange::Part, 900, 999},
        {"bytes=-5000", THttpRange::Part, 0, 999},
        {"bytes=999-", THttpRange::Part, 999, 999},
        {"bytes=1000-", THttpRange::Unsatisfiable, 0, -1},
        {"bytes=-0", THttpRange::Unsatisfiable, 0, -1},
        {"bytes=200-100", THttpRange::Whole, 0, -1},
        {"bytes=0-1,5-6", THttpRange::Whole, 0, -1},
        {"items=0-1", THttpRange::Whole, 0, -1},
        {"bytes=-", THttpRange::Whole, 0, -1},
        {"bytes=99999999999999999999-", THttpRange::Whole, 0, -1},
    };
    for (const auto& c : cases) {
        const THttpRange r = ParseRange(QString::fromLatin1(c.header), size);
        EXPECT_EQ(r.kind, c.kind) << c.header;
        // first and last are compared only for Part; the 0 and -1 in the other rows are fillers.
        if (r.kind == THttpRange::Part) {
            EXPECT_EQ(r.first, c.first) << c.header;
            EXPECT_EQ(r.last, c.last) << c.header;
        }
    }
    // An empty file has no byte 0, so even the widest range can't be met.
    EXPECT_EQ(ParseRange(QStringLiteral("bytes=0-"), 0).kind, THttpRange::Unsatisfiable);
}

TEST_F(WebCore, AccountsHashPasswordsAndKeepTheFilePrivate)
{
    TWebAccounts accounts(dir + QStringLiteral("users.json"));
    QString error;
    // users.json doesn't exist yet in the new directory, and loading must still succeed, so that a
    // first account can be added.
    ASSERT_TRUE(accounts.Load(&error)) << error.toStdString();
    ASSERT_TRUE(accounts.Add(QStringLiteral("anna"), TWebRole::Supervisor, {}, QStringLiteral("correct horse"), &error))
        << error.toStdString();
    ASSERT_TRUE(
        accounts.Add(QStringLiteral("lev"), TWebRole::Listener, {2, 3}, QStringLiteral("battery staple"), &error));
    EXPECT_EQ(modeOf(dir + QStringLiteral("users.json")), 0600);
    // Kept as the reference for the byte comparison after the refused additions below.
    const QByteArray file = readAll(dir + QStringLiteral("users.json"));
    EXPECT_FALSE(file.contains("correct horse"));
    // The marker that opens an encoded Argon2id hash shows that a hash was stored, not merely that
    // the plain text is absent.
    EXPECT_TRUE(file.contains("$argon2id$"));

    EXPECT_TRUE(accounts.Verify(QStringLiteral("anna"), QStringLiteral("correct horse")).has_value());
    EXPECT_FALSE(accounts.Verify(QStringLiteral("anna"), QStringLiteral("correct horsE")).has_value());
    EXPECT_FALSE(accounts.Verify(QStringLiteral("nobody"), QStringLiteral("correct horse")).has_value());
    const auto lev = accounts.Find(QStringLiteral("lev"));
    ASSERT_TRUE(lev);
    // lev was added with channels 2 and 3, so 2 is allowed and 1 is not.
    EXPECT_TRUE(lev->MayHear(2));
    EXPECT_FALSE(lev->MayHear(1));
    EXPECT_FALSE(lev->MayEditComments());

    // Refusals leave the file as it was.
    const struct {
        QString name, password;
        TWebRole role;
        QList<int> channels;
    } refused[] = {
        {QStringLiteral("anna"), QStringLiteral("another one"), TWebRole::Listener, {}},
        {QStringLiteral("../x"), QStringLiteral("long enough"), TWebRole::Listener, {}},
        {QStringLiteral("-x"), QStringLiteral("long enough"), TWebRole::Listener, {}},
        {QStringLiteral("boris\n"), QStringLiteral("long enough"), TWebRole::Listener, {}},
        {QString(), QStringLiteral("long enough"), TWebRole::Listener, {}},
        {QStringLiteral("boris"), QStringLiteral("short"), TWebRole::Listener, {}},
        {QStringLiteral("boris"), QString(200, QLatin1Char('p')), TWebRole::Listener, {}},
        {QStringLiteral("boris"), QStringLiteral("long enough"), TWebRole::Listener, {17}},
    };
    // Each row breaks one rule: a name already taken, characters not allowed in a name, an empty
    // name, a password too short or too long, or a channel out of range. Each refusal must also
    // give a reason.
    for (const auto& r : refused) {
        QString why;
        EXPECT_FALSE(accounts.Add(r.name, r.role, r.channels, r.password, &why)) << r.name.toStdString();
        EXPECT_FALSE(why.isEmpty());
    }
    EXPECT_EQ(readAll(dir + QStringLiteral("users.json")), file);

    // Another process's change (here: another object on the same file) is seen.
    TWebAccounts other(dir + QStringLiteral("users.json"));
    // other never calls Load, yet its changes must start from the file's present content. accounts
    // isn't reloaded either, so its next Verify and Find have to notice the changed file by
    // themselves.
    ASSERT_TRUE(other.SetPassword(QStringLiteral("anna"), QStringLiteral("new password"), &error));
    ASSERT_TRUE(other.Remove(QStringLiteral("lev"), &error));
    EXPECT_TRUE(accounts.Verify(QStringLiteral("anna"), QStringLiteral("new password")).has_value());
    EXPECT_FALSE(accounts.Find(QStringLiteral("lev")).has_value());
    EXPECT_FALSE(other.Remove(QStringLiteral("lev"), &error));
}

TEST_F(WebCore, ADamagedUsersFileIsAnErrorNotAnEmptyList)
{
    // The JSON breaks off inside the first user object, as after an interrupted write.
    writeAll(dir + QStringLiteral("users.json"), "{\"users\": [ {\"name\": \"x\"");
    TWebAccounts accounts(dir + QStringLiteral("users.json"));
    QString error;
    EXPECT_FALSE(accounts.Load(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("damaged"))) << error.toStdString();
    // Add must fail as well; going on from an empty list would replace the damaged file and lose
    // the accounts in it.
    EXPECT_FALSE(accounts.Add(QStringLiteral("anna"), TWebRole::Listener, {}, QStringLiteral("long enough"), &error));
}

TEST_F(WebCore, SessionsExpireAndAreStoredOnlyAsDigests)
{
    QDateTime now = QDateTime(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC);
    const QString file = dir + QStringLiteral("sessions.json");
    // The clock captures now by reference, so changing that variable moves time for this object
    // and for restarted. The lifetime of 30 is in minutes.
    TWebSessions sessions(file, 30, [&] { return now; });
    const QByteArray id = sessions.Create(QStringLiteral("anna"));
    EXPECT_TRUE(TWebSessions::LooksLikeId(id));
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_FALSE(readAll(file).contains(id));
    ASSERT_TRUE(sessions.Find(id));
    EXPECT_EQ(sessions.Find(id)->user, QStringLiteral("anna"));

    // A restart keeps the session.
    TWebSessions restarted(file, 30, [&] { return now; });
    restarted.Load();
    EXPECT_TRUE(restarted.Find(id));

    // The token follows from the session id alone, so it can be checked without a lookup. An empty
    // token and one made for another session must both fail.
    EXPECT_TRUE(TWebSessions::CsrfMatches(id, TWebSessions::CsrfToken(id)));
    EXPECT_FALSE(TWebSessions::CsrfMatches(id, QByteArray()));
    EXPECT_FALSE(TWebSessions::CsrfMatches(id, TWebSessions::CsrfToken(sessions.Create(QStringLiteral("lev")))));
    EXPECT_FALSE(sessions.Find(QByteArray(64, 'a')));
    EXPECT_FALSE(sessions.Find(id.toUpper()));

    // At 29:59 the session is still found; one second later, at exactly 30:00, it is gone. The
    // successful Find in between therefore doesn't extend it.
    now = now.addSecs(29 * 60 + 59);
    EXPECT_TRUE(sessions.Find(id));
    now = now.addSecs(1);
    EXPECT_FALSE(sessions.Find(id));

    const QByteArray other = sessions.Create(QStringLiteral("anna"));
    EXPECT_TRUE(sessions.Remove(other));
    EXPECT_FALSE(sessions.Find(other));
    const QByteArray third = sessions.Create(QStringLiteral("anna"));
    // Ends sessions by user name, with no id needed.
    sessions.RemoveUser(QStringLiteral("anna"));
    EXPECT_FALSE(sessions.Find(third));
}

TEST(WebRateLimit, FailuresWithinTheWindowBlockUntilTheOldestLeavesIt)
{
    qint64 now = 1000;
    TWebRateLimit limit(3, 60, [&] { return now; });
    // Failures are recorded at 1000, 1010 and 1020, which leaves now at 1030. Allowed is asked
    // before each one, so the third attempt still goes through and only the fourth is blocked.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(limit.Allowed(QStringLiteral("anna"))) << i;
        limit.Failed(QStringLiteral("anna"));
        now += 10;
    }
    qint64 wait = 0;
    EXPECT_FALSE(limit.Allowed(QStringLiteral("anna"), &wait));
    EXPECT_EQ(wait, 30); // the first failure (at 1000) leaves the window at 1060
    EXPECT_TRUE(limit.Allowed(QStringLiteral("lev"))); // keys are apart
    // At 1060 the first failure has left the window, with those of 1010 and 1020 still counted.
    // One more makes three again and blocks; Succeeded then clears the count at once.
    now = 1060;
    EXPECT_TRUE(limit.Allowed(QStringLiteral("anna")));
    limit.Failed(QStringLiteral("anna"));
    EXPECT_FALSE(limit.Allowed(QStringLiteral("anna")));
    limit.Succeeded(QStringLiteral("anna"));
    EXPECT_TRUE(limit.Allowed(QStringLiteral("anna")));
}

class WebAuditChain : public WebCore {
protected:
    QString log;
    QList<QByteArray> lines;
    void SetUp() override
    {
        // The base must run first, because log is built from dir.
        WebCore::SetUp();
        log = dir + QStringLiteral("audit.log");
        TWebAudit audit(log);
        for (int i = 1; i <= 5; ++i)
            ASSERT_TRUE(audit.Append(TAuditEntry{QStringLiteral("anna"),
                                                 QStringLiteral("127.0.0.1"),
                                                 QStringLiteral("play"),
                                                 QStringLiteral("12.14.26/%1").arg(i),
                                                 {}}));
        lines = readAll(log).split('\n');
        lines.removeLast();
        ASSERT_EQ(lines.size(), 5);
    }
    // join puts no newline after the last line, so it is added here; an empty list gives an empty
    // file, not a lone newline. Only the log is written and its head file stays as it was, which
    // is what lets a shortened log be noticed.
    void writeLines(const QList<QByteArray>& l) { writeAll(log, l.join('\n') + (l.isEmpty() ? "" : "\n")); }
};

TEST_F(WebAuditChain, AnIntactLogVerifiesAndIsPrivate)
{
    const TAuditCheck c = TWebAudit(log).Verify();
    EXPECT_TRUE(c.ok) << c.problem.toStdString();
    EXPECT_EQ(c.entries, 5);
    EXPECT_EQ(modeOf(log), 0600);
    const QList<TAuditRecord> records = TWebAudit(log).Read();
    ASSERT_EQ(records.size(), 5);
    EXPECT_EQ(records[2].call, QStringLiteral("12.14.26/3"));
}

// Many threads appending at once (players starting together): each entry is in the chain once, the chain and its
// head hold, and every Append returned only with its entry written.
TEST_F(WebAuditChain, AppendsFromManyThreadsAtOnceKeepTheChain)
{
    TWebAudit audit(log);
    constexpr int kThreads = 16, kEach = 8;
    std::vector<std::thread> threads;
    std::atomic<int> failed{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Reading the log straight after Append shows that the thread's entry is already in
            // the file. The quotes in the search text keep p1 from matching p11. Failures go into
            // an atomic counter, which is checked once all threads are joined.
            for (int i = 0; i < kEach; ++i)
                if (!audit.Append(TAuditEntry{QStringLiteral("p%1").arg(t),
                                              QStringLiteral("127.0.0.1"),
                                              QStringLiteral("play"),
                                              QStringLiteral("12.14.26/%1").arg(i),
                                              {}})
                    || !readAll(log).contains(QStringLiteral("\"p%1\"").arg(t).toLatin1()))
                    ++failed;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failed, 0);
    const TAuditCheck c = audit.Verify();
    EXPECT_TRUE(c.ok) << c.problem.toStdString();
    EXPECT_EQ(c.entries, 5 + kThreads * kEach);
    // Counts entries by user and call, such as "p3 12.14.26/7". With the total of 5 + 16 * 8 =
    // 133, a count of one for each pair rules out lost and doubled entries.
    QHash<QString, int> seen;
    for (const TAuditRecord& r : audit.Read())
        ++seen[r.user + QLatin1Char(' ') + r.call];
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kEach; ++i)
            EXPECT_EQ(seen.value(QStringLiteral("p%1 12.14.26/%2").arg(t).arg(i)), 1);
}

TEST_F(WebAuditChain, EveryChangeOrRemovalIsFound)
{
    QList<QByteArray> edited = lines;
    edited[2].replace("12.14.26/3", "12.14.26/9");
    QList<QByteArray> otherUser = lines;
    otherUser[1].replace("\"anna\"", "\"olga\"");
    QList<QByteArray> removedMiddle = lines;
    removedMiddle.removeAt(1);
    QList<QByteArray> removedFirst = lines;
    removedFirst.removeFirst();
    QList<QByteArray> removedLast = lines;
    removedLast.removeLast();
    QList<QByteArray> swapped = lines;
    swapped.swapItemsAt(2, 3);
    const struct {
        const char* what;
        QList<QByteArray> lines;
        qint64 badLine; // 0: the end (head file)
    } cases[] = {
        {"an edited call", edited, 3},
        {"an edited user", otherUser, 2},
        {"a removed middle entry", removedMiddle, 2},
        {"a removed first entry", removedFirst, 1},
        {"a removed last entry", removedLast, 0},
        {"two swapped entries", swapped, 3},
        {"an emptied log", {}, 0},
    };
    for (const auto& c : cases) {
        writeLines(c.lines);
        const TAuditCheck check = TWebAudit(log).Verify();
        EXPECT_FALSE(check.ok) << c.what;
        EXPECT_EQ(check.badLine, c.badLine) << c.what << ": " << check.problem.toStdString();
        EXPECT_FALSE(check.problem.isEmpty()) << c.what;
    }
    // Putting the original lines back verifies again, so the failures above came from the edits
    // alone. Without the head file even an intact log must fail, or deleting it would hide a cut
    // end.
    writeLines(lines);
    EXPECT_TRUE(TWebAudit(log).Verify().ok);
    QFile::remove(log + QStringLiteral(".head"));
    EXPECT_FALSE(TWebAudit(log).Verify().ok);
}

TEST_F(WebAuditChain, AppendRefusesToContinueACutLog)
{
    // Five whole entries, then the first 20 bytes of another with no newline, like a write that
    // was broken off. Append must refuse and say why, not chain a new entry onto the fragment.
    writeAll(log, lines.join('\n') + "\n" + lines[0].left(20));
    QString error;
    EXPECT_FALSE(
        TWebAudit(log).Append(TAuditEntry{QStringLiteral("anna"), {}, QStringLiteral("play"), {}, {}}, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
