// The API's rules as a hostile client meets them, without the network: nothing without a session, strict path
// parameters, CSRF on every change, a listener's channels, sign-out and expiry; and the main paths: days, calls
// with filters, audio with ranges, comments as `sorvactl db set` changes them, the audit trail of each.

#include "../pack/ExportTestSupport.h"
#include "FullVolume.h"
#include "signal/SyntheticSpeech.h"
#include "web/WebApi.h"
#include "health/HealthState.h"
#include "health/LiveState.h"
#include "web/WebCrypto.h"

#include <QJsonArray>
#include <QSet>
#include <QUrl>
#include <QJsonObject>

namespace {

// Tests the web API by handing requests built in memory straight to TWebApi::Handle. SetUp packs
// one call into the ring of channel 1 and one into that of channel 3, lists both in the table of
// 14 December 2026, and adds one account for each of three roles. login() returns a cookie and a
// CSRF token, which send() puts on later requests. The API reads its clocks from fields of the
// fixture, so a test moves time by changing a number. Audit log and published states are files
// under root, which tests read, damage or replace.
class WebApiTest : public ExportTest {
protected:
    // The session clock. It is apart from the two clocks below, so that a test can let a session
    // age, lift a sign-in block or make a published state stale without touching the others.
    QDateTime now = QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC);
    // The clock of the sign-in limit, in seconds; only differences count.
    qint64 seconds = 0;
    qint64 wall = 1'800'000'000'000; // the wall clock of the published states, ms
    // Declared before api, which is built from accounts and audit. Members are destroyed in
    // reverse order, so api goes before the objects it was given.
    std::unique_ptr<TWebAccounts> accounts;
    std::unique_ptr<TWebAudit> audit;
    std::unique_ptr<TWebApi> api;
    // Kept as raw samples so that served audio can be compared with it byte by byte.
    QByteArray call; // the samples of call 0

    void SetUp() override
    {
        // This override replaces the base class's set-up, so it has to call it, and does so first
        // because the rest builds on it.
        ExportTest::SetUp();
        ASSERT_TRUE(WebCrypto::Init());
        // 24000 samples of one byte, three seconds at 8000 a second. The waveform test expects
        // that length.
        call = SyntheticSpeech::Make(8000 * 3, 4);
        // The returned length goes into the table row as lenPos, which ties the row to the packed
        // sound. The assertions below stop the set-up if packing gave nothing.
        const qint64 len1 = PackCall(1, call, 0, 0);
        const qint64 len3 = PackCall(3, SyntheticSpeech::Make(8000 * 2, 5), 0, 0);
        ASSERT_GT(len1, 0);
        ASSERT_GT(len3, 0);
        // The order gives the record numbers used in all the paths: 0 is channel 1 with a comment
        // and no number, 1 is channel 3 with a number and no comment. A filter on any of these
        // therefore picks exactly one call, and "2345" in an answer shows that the second call got
        // through.
        MakeTable({{.channel = 1,
                    .start = QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)),
                    .lenPos = len1,
                    .comment = QStringLiteral("first")},
                   {.channel = 3,
                    .start = QDateTime(QDate(2026, 12, 14), QTime(14, 30, 0)),
                    .lenPos = len3,
                    .telNo = QStringLiteral("2345")}});
        QDir().mkpath(root + QStringLiteral("cache"));
        accounts = std::make_unique<TWebAccounts>(root + QStringLiteral("users.json"));
        QString error;
        // The list after the role holds the channels an account may hear. The listener gets
        // channel 1, which puts record 1 out of its reach.
        ASSERT_TRUE(
            accounts->Add(QStringLiteral("super"), TWebRole::Supervisor, {}, QStringLiteral("super secret"), &error));
        ASSERT_TRUE(
            accounts->Add(QStringLiteral("lis"), TWebRole::Listener, {1}, QStringLiteral("listen only"), &error));
        ASSERT_TRUE(accounts->Add(QStringLiteral("admin"), TWebRole::Administrator, {}, QStringLiteral("admin secret"),
                                  &error));
        audit = std::make_unique<TWebAudit>(root + QStringLiteral("audit.log"));
        TWebApi::Options o;
        o.dbDir = RunFolders()->dbDir;
        o.shareDir = QStringLiteral(SORVA_SOURCE_DIR "/share/web/");
        o.cacheDir = root + QStringLiteral("cache/");
        // The source of Max-Age=3600 in the cookie and of the 3600 s after which the sign-in test
        // expects the session to end.
        o.sessionMinutes = 60;
        o.loginFailures = 3;
        // The clock functions capture the fixture and read its fields when called, so a changed
        // field counts from the next request on.
        o.sessionClock = [this] { return now; };
        o.rateClock = [this] { return seconds; };
        // Neither state file exists yet. The tests of /metrics and /api/live write them when they
        // need them.
        o.healthStateFile = root + QStringLiteral("health.json");
        o.liveStateFile = root + QStringLiteral("live.json");
        // The API is given just the hash of the token; the token itself appears in the requests of
        // the metrics test.
        o.metricsTokenHash = WebCrypto::Blake2bHex("scrape token");
        o.wallMs = [this] { return wall; };
        api = std::make_unique<TWebApi>(o, *accounts, *audit, root + QStringLiteral("sessions.json"));
    }

    // A default one stands for a client that is not signed in. Cookie and token are separate so
    // that a test can send the cookie alone.
    struct Session {
        QByteArray cookie, csrf;
    };

    // Builds the request that Handle gets from the server. A content type or CSRF token passed in
    // headers wins over the default, whereas a cookie from the session replaces one passed in.
    TWebResponse send(const QByteArray& method, const QString& target, const Session& s = {},
                      const QByteArray& body = {}, QHash<QByteArray, QByteArray> headers = {})
    {
        TWebRequest r;
        r.method = method;
        // Without a question mark this is -1, and left(-1) returns the whole string as the path.
        const qsizetype q = target.indexOf(QLatin1Char('?'));
        r.path = target.left(q);
        // Only the values are percent-decoded; the path goes on as written, so the tests decide
        // what the API sees in it. Taking everything after the first equals sign keeps further
        // ones in the value. "text=%22first%22" arrives as the word first in double quotes.
        if (q >= 0)
            for (const QString& kv : target.mid(q + 1).split(QLatin1Char('&')))
                r.query.insert(
                    kv.section(QLatin1Char('='), 0, 0),
                    QUrl::fromPercentEncoding(kv.section(QLatin1Char('='), 1).toUtf8())); // as the server decodes
        if (!s.cookie.isEmpty())
            headers.insert("cookie", s.cookie);
        if (!s.csrf.isEmpty() && !headers.contains("x-csrf-token"))
            headers.insert("x-csrf-token", s.csrf);
        // A body is taken for JSON unless the test names another type, as the sign-in test does to
        // have it refused.
        if (!body.isEmpty() && !headers.contains("content-type"))
            headers.insert("content-type", "application/json");
        r.headers = headers;
        r.body = body;
        r.peer = QStringLiteral("127.0.0.1");
        return api->Handle(r);
    }

    // Does not assert. After a refused sign-in both fields are empty, and later requests count as
    // not signed in.
    Session login(const QString& user, const QString& password)
    {
        const TWebResponse r =
            send("POST", QStringLiteral("/api/login"), {},
                 QJsonDocument(QJsonObject{{QStringLiteral("user"), user}, {QStringLiteral("password"), password}})
                     .toJson());
        Session s;
        // Cuts the cookie at the first semicolon, leaving name=value without the attributes, which
        // is what a browser sends back.
        for (const auto& [name, value] : r.headers)
            if (name == "Set-Cookie")
                s.cookie = value.left(value.indexOf(';'));
        s.csrf = QJsonDocument::fromJson(r.body).object().value(QStringLiteral("csrf")).toString().toLatin1();
        return s;
    }

    // The first header of exactly this spelling, or an empty array if there is none; upper and
    // lower case count as different.
    static QByteArray header(const TWebResponse& r, const QByteArray& name)
    {
        for (const auto& [n, v] : r.headers)
            if (n == name)
                return v;
        return {};
    }

    // Anything other than a JSON array, such as an error object, comes out as an empty array.
    static QJsonArray array(const TWebResponse& r) { return QJsonDocument::fromJson(r.body).array(); }

    // An answer carries its bytes either in the body or as a file with an offset and a length.
    // This reads the part that would go to the client, so ranges can be compared with slices of
    // the whole.
    QByteArray bodyOf(const TWebResponse& r)
    {
        if (r.file.isEmpty())
            return r.body;
        QFile f(r.file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        f.seek(r.offset);
        return f.read(r.length);
    }

    // One line for each record, as "event user" or "event user call", for example "login super" or
    // "play lis 12.14.26/0".
    QStringList auditEvents()
    {
        QStringList out;
        for (const TAuditRecord& e : audit->Read())
            out << e.event + QLatin1Char(' ') + e.user + (e.call.isEmpty() ? QString() : QLatin1Char(' ') + e.call);
        return out;
    }
};

// Real routes, unknown ones and a path that climbs out of the folder stand side by side, so that a
// stranger's answers cannot tell them apart. /api/login is left out because it has to work without
// a session.
const char* const kApiPaths[] = {
    "/api/logout",
    "/api/session",
    "/api/days",
    "/api/days/12.14.26/calls",
    "/api/calls/12.14.26/0",
    "/api/calls/12.14.26/0/audio",
    "/api/calls/12.14.26/0/waveform",
    "/api/calls/12.14.26/0/download",
    "/api/calls/12.14.26/0/comment",
    "/api/audit",
    "/api/live",
    "/metrics",
    "/api/nothing",
    "/api/",
    "/api/calls/../../etc/passwd",
};

TEST_F(WebApiTest, NothingWithoutASession)
{
    // Has the right cookie name and a value that no sign-in gave out.
    const Session forged{QByteArray(TWebApi::kCookieName) + '=' + QByteArray(64, 'a'), "x"};
    // 15 paths, 3 methods and 2 sessions make 90 requests. Most combinations do not fit the route,
    // yet all must get 401: the session is judged before the answer says anything about path or
    // method.
    for (const char* path : kApiPaths)
        for (const QByteArray& method : {QByteArray("GET"), QByteArray("POST"), QByteArray("PUT")})
            for (const Session& s : {Session{}, forged}) {
                const TWebResponse r = send(method, QString::fromLatin1(path), s, "{\"comment\":\"x\"}");
                EXPECT_EQ(r.status, 401) << method.constData() << " " << path;
                EXPECT_TRUE(r.file.isEmpty()) << path;
                // Strings that a list of days or calls would contain; none may slip into the
                // refusal.
                EXPECT_FALSE(r.body.contains("recno") || r.body.contains("2345") || r.body.contains("\"day\"")) << path;
            }
    // Requests from strangers leave no records, so they cannot fill the audit log.
    EXPECT_TRUE(auditEvents().isEmpty());
}

TEST_F(WebApiTest, SignInSignOutAndExpiry)
{
    // The password is right, so the content type alone causes the refusal. The attempt is also
    // missing from the list of events at the end.
    EXPECT_EQ(send("POST", QStringLiteral("/api/login"), {}, "{\"user\":\"super\",\"password\":\"super secret\"}",
                   {{"content-type", "text/plain"}})
                  .status,
              415); // a form a foreign page could post
    const Session s = login(QStringLiteral("super"), QStringLiteral("super secret"));
    ASSERT_FALSE(s.cookie.isEmpty());
    EXPECT_EQ(send("GET", QStringLiteral("/api/days"), s).status, 200);

    // Sent without login(), which would cut off the cookie attributes checked here.
    const TWebResponse loginAnswer =
        send("POST", QStringLiteral("/api/login"), {}, "{\"user\":\"super\",\"password\":\"super secret\"}");
    const QByteArray cookie = header(loginAnswer, "Set-Cookie");
    for (const char* part : {"HttpOnly", "SameSite=Strict", "Path=/", "Max-Age=3600"})
        EXPECT_TRUE(cookie.contains(part)) << cookie.constData();
    EXPECT_FALSE(cookie.contains("Secure")); // no TLS here

    // The refused sign-out leaves the session alive, or the next line would get 401 instead of
    // 200.
    EXPECT_EQ(send("POST", QStringLiteral("/api/logout"), Session{s.cookie, {}}).status, 403); // no CSRF token
    EXPECT_EQ(send("POST", QStringLiteral("/api/logout"), s).status, 200);
    EXPECT_EQ(send("GET", QStringLiteral("/api/days"), s).status, 401);

    const Session later = login(QStringLiteral("super"), QStringLiteral("super secret"));
    now = now.addSecs(3599);
    EXPECT_EQ(send("GET", QStringLiteral("/api/days"), later).status, 200);
    // The session ends exactly 3600 s after sign-in. The request answered one second earlier did
    // not extend it, so the limit counts from the sign-in and not from the last use.
    now = now.addSecs(1);
    EXPECT_EQ(send("GET", QStringLiteral("/api/days"), later).status, 401);

    // A removed account's session ends at once.
    const Session lis = login(QStringLiteral("lis"), QStringLiteral("listen only"));
    QString error;
    // The clock does not move between this sign-in and the request, so the 401 can only come from
    // the missing account: a valid cookie is not enough by itself.
    ASSERT_TRUE(accounts->Remove(QStringLiteral("lis"), &error));
    EXPECT_EQ(send("GET", QStringLiteral("/api/days"), lis).status, 401);
    // Compared in order and in full. The refused sign-out, the expiry and the requests answered
    // with 401 add nothing.
    EXPECT_EQ(auditEvents(),
              (QStringList{QStringLiteral("login super"), QStringLiteral("login super"), QStringLiteral("logout super"),
                           QStringLiteral("login super"), QStringLiteral("login lis")}));
}

TEST_F(WebApiTest, FailedSignInsAreLimitedAndLogged)
{
    // Three attempts use up the limit set by loginFailures.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(
            send("POST", QStringLiteral("/api/login"), {}, "{\"user\":\"super\",\"password\":\"wrong one\"}").status,
            401);
    // The password is right this time. Were it still accepted, a client could go on guessing
    // during the block and notice the hit.
    const TWebResponse blocked =
        send("POST", QStringLiteral("/api/login"), {}, "{\"user\":\"super\",\"password\":\"super secret\"}");
    EXPECT_EQ(blocked.status, 429);
    EXPECT_FALSE(header(blocked, "Retry-After").isEmpty());
    // The requests all come from the same peer address, so this shows that the block holds for the
    // account and not for the address.
    EXPECT_TRUE(login(QStringLiteral("admin"), QStringLiteral("admin secret")).cookie.size() > 0); // another account
    // Moves the limiter's clock alone. 901 s, a second more than a quarter of an hour, is enough
    // to lift the block.
    seconds += 901;
    EXPECT_FALSE(login(QStringLiteral("super"), QStringLiteral("super secret")).cookie.isEmpty());
    const QStringList events = auditEvents();
    // Four: the three wrong passwords and the blocked attempt, which is logged as failed although
    // its password was right.
    EXPECT_EQ(events.count(QStringLiteral("login-failed super")), 4);
    // The password never reaches the log.
    QFile log(audit->File());
    // Reads the raw file rather than the parsed records, so a password would be seen in whatever
    // field it stood.
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_FALSE(log.readAll().contains("wrong one"));
}

TEST_F(WebApiTest, PathParametersAreCheckedStrictly)
{
    // A supervisor has access to both calls, so a 404 below is due to the path and not to missing
    // rights.
    const Session s = login(QStringLiteral("super"), QStringLiteral("super secret"));
    // Climbing segments, plain and percent-encoded, absolute paths, the table's file name in place
    // of the day, a cut date, and record numbers in forms a lenient parser might accept, such as
    // 0x1 or -1.
    const char* const paths[] = {
        "/api/days/../calls",
        "/api/days/..%2f..%2fetc/calls",
        "/api/days/%2e%2e/calls",
        "/api/days//etc/passwd/calls",
        "/api/days/12.14.26.cds/calls",
        "/api/days/12.14.2/calls",
        "/api/calls/12.14.26/../0",
        "/api/calls/../12.14.26/0",
        "/api/calls/12.14.26/0x1",
        "/api/calls/12.14.26/-1",
        "/api/calls/12.14.26/1%00",
        "/api/calls//etc/passwd/0/audio",
        "/api/calls/12.14.26/0/audio/..",
        "/api/calls/12.14.26/0/../../0/audio",
    };
    for (const char* path : paths) {
        const TWebResponse r = send("GET", QString::fromLatin1(path), s);
        EXPECT_EQ(r.status, 404) << path;
        EXPECT_TRUE(r.file.isEmpty()) << path;
    }
    // NUL inside a decoded parameter.
    EXPECT_EQ(send("GET", QString::fromUtf8("/api/calls/12.14.26\0/0", 22), s).status, 404);
    // Well formed, but the day has records 0 and 1 only. The answer is the same 404 as for a
    // malformed path.
    EXPECT_EQ(send("GET", QStringLiteral("/api/calls/12.14.26/7"), s).status, 404); // no such record
    EXPECT_EQ(send("GET", QStringLiteral("/api/days/12.15.26/calls"), s).status, 404); // no such day
    // The pages are a fixed set: nothing else on disk is reachable.
    for (const char* page : {"/../CMakeLists.txt", "/web/index.html", "/texts/../../share/lng/SvVX.lng", "/app.js/.."})
        EXPECT_EQ(send("GET", QString::fromLatin1(page)).status, 404) << page;
    // The start page needs no session. That it is served also shows that the pages folder was
    // found, so the 404s above are real refusals.
    EXPECT_EQ(send("GET", QStringLiteral("/")).status, 200);
}

TEST_F(WebApiTest, DaysAndCallsWithFiltersAndSort)
{
    const Session s = login(QStringLiteral("super"), QStringLiteral("super secret"));
    const QJsonArray days = array(send("GET", QStringLiteral("/api/days"), s));
    ASSERT_EQ(days.size(), 1);
    EXPECT_EQ(days[0].toObject().value(QStringLiteral("day")).toString(), QStringLiteral("12.14.26"));
    // Both calls are counted; the same field shows 1 to the listener in a later test.
    EXPECT_EQ(days[0].toObject().value(QStringLiteral("calls")).toInt(), 2);

    // Record 0 starts at 09:05:07, seven seconds after "to=09:05", so that case is empty. Sorting
    // by TelNo downwards puts 2345 before the empty number. A sort name has to match as a whole,
    // so neither Smp nor a name with something appended is accepted.
    const struct {
        const char* query;
        QList<int> recnos; // -1: refused with 400
    } cases[] = {
        {"", {0, 1}},
        {"?sort=StartTime&desc=1", {1, 0}},
        {"?sort=TelNo&desc=1", {1, 0}},
        {"?channel=3", {1}},
        {"?from=09:00&to=10:00", {0}},
        {"?from=10:00", {1}},
        {"?to=09:05", {}},
        {"?sort=Smp", {-1}},
        {"?sort=StartTime;DROP", {-1}},
        {"?channel=0", {-1}},
        {"?channel=99", {-1}},
        {"?from=9", {-1}},
        {"?to=25:00", {-1}},
    };
    for (const auto& c : cases) {
        const TWebResponse r = send("GET", QStringLiteral("/api/days/12.14.26/calls") + QLatin1String(c.query), s);
        // Record numbers start at 0, so -1 cannot be mistaken for an expected call.
        if (c.recnos == QList<int>{-1}) {
            EXPECT_EQ(r.status, 400) << c.query;
            continue;
        }
        ASSERT_EQ(r.status, 200) << c.query;
        QList<int> got;
        for (const QJsonValue& v : array(r))
            got << v.toObject().value(QStringLiteral("recno")).toInt();
        EXPECT_EQ(got, c.recnos) << c.query;
    }
    const QJsonObject first = array(send("GET", QStringLiteral("/api/days/12.14.26/calls"), s))[0].toObject();
    // Local recording time as the table holds it, in ISO form without a zone.
    EXPECT_EQ(first.value(QStringLiteral("start")).toString(), QStringLiteral("2026-12-14T09:05:07"));
    EXPECT_EQ(first.value(QStringLiteral("channel")).toInt(), 1);
    EXPECT_EQ(first.value(QStringLiteral("comment")).toString(), QStringLiteral("first"));
}

TEST_F(WebApiTest, AListenerHearsOnlyItsChannels)
{
    const Session s = login(QStringLiteral("lis"), QStringLiteral("listen only"));
    // The number of calls in a day is filtered as well. A 2 here would tell the listener that
    // another channel had a call.
    EXPECT_EQ(array(send("GET", QStringLiteral("/api/days"), s))[0].toObject().value(QStringLiteral("calls")).toInt(),
              1);
    const QJsonArray calls = array(send("GET", QStringLiteral("/api/days/12.14.26/calls"), s));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].toObject().value(QStringLiteral("channel")).toInt(), 1);
    // Record 1 exists and belongs to channel 3. Asking for it, or for the channel by name, is
    // answered with 403 and not with an empty result.
    for (const char* path : {"/api/calls/12.14.26/1", "/api/calls/12.14.26/1/audio", "/api/calls/12.14.26/1/waveform",
                             "/api/days/12.14.26/calls?channel=3"}) {
        const TWebResponse r = send("GET", QString::fromLatin1(path), s);
        EXPECT_EQ(r.status, 403) << path;
        EXPECT_TRUE(r.file.isEmpty()) << path;
        // The refusal must not quote the call it protects.
        EXPECT_FALSE(r.body.contains("2345")) << path;
    }
    // A call on the listener's own channel plays, so the refusals around it come from the channel
    // or the action and not from the session.
    EXPECT_EQ(send("GET", QStringLiteral("/api/calls/12.14.26/0/audio"), s).status, 200);
    // Downloads, comments and the audit log are not a listener's.
    EXPECT_EQ(send("GET", QStringLiteral("/api/calls/12.14.26/0/download"), s).status, 403);
    // send() adds the CSRF token, so this 403 is about the role.
    EXPECT_EQ(send("PUT", QStringLiteral("/api/calls/12.14.26/0/comment"), s, "{\"comment\":\"mine\"}").status, 403);
    EXPECT_EQ(send("GET", QStringLiteral("/api/audit"), s).status, 403);
}

TEST_F(WebApiTest, SearchAcrossDaysThroughTheCallIndex)
{
    const Session s = login(QStringLiteral("super"), QStringLiteral("super secret"));
    // A bare date for "to" covers that whole day, so a range from a day to itself finds both
    // calls. The text with quotes, OR and a star is taken as words to look for; read as query
    // syntax it would match record 0. With limit=1 the earlier call is the one kept.
    const struct {
        const char* query;
        QList<int> recnos; // -1: refused with 400
    } cases[] = {
        {"", {0, 1}},
        {"?text=first", {0}},
        {"?telno=2345", {1}},
        {"?channel=3", {1}},
        {"?desc=1", {1, 0}},
        {"?from=2026-12-14&to=2026-12-14", {0, 1}},
        {"?from=2026-12-15", {}},
        {"?comment=has", {0}},
        {"?limit=1", {0}},
        {"?text=%22first%22%20OR%20*", {}},
        {"?from=14.12.2026", {-1}},
        {"?channel=x", {-1}},
        {"?limit=0", {-1}},
        {"?comment=maybe", {-1}},
    };
    for (const auto& c : cases) {
        const TWebResponse r = send("GET", QStringLiteral("/api/search") + QLatin1String(c.query), s);
        if (c.recnos == QList<int>{-1}) {
            EXPECT_EQ(r.status, 400) << c.query;
            continue;
        }
        // Fatal, so that an error body is not read below as an empty list of hits.
        ASSERT_EQ(r.status, 200) << c.query << ": " << r.body.constData();
        QList<int> got;
        for (const QJsonValue& v : QJsonDocument::fromJson(r.body).object().value(QStringLiteral("hits")).toArray()) {
            got << v.toObject().value(QStringLiteral("recno")).toInt();
            // The day has the form used in the call paths, so a page can build the address of a
            // hit from its day and record number.
            EXPECT_EQ(v.toObject().value(QStringLiteral("day")).toString(), QStringLiteral("12.14.26"));
        }
        EXPECT_EQ(got, c.recnos) << c.query;
    }
    // A listener finds only its channels, and may not ask for another.
    const Session lis = login(QStringLiteral("lis"), QStringLiteral("listen only"));
    // No filter is given here: the restriction to channel 1 comes from the account.
    const QJsonArray hits = QJsonDocument::fromJson(send("GET", QStringLiteral("/api/search"), lis).body)
                                .object()
                                .value(QStringLiteral("hits"))
                                .toArray();
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].toObject().value(QStringLiteral("channel")).toInt(), 1);
    EXPECT_EQ(send("GET", QStringLiteral("/api/search?channel=3"), lis).status, 403);
    // The number belongs to a call the listener may not see. The answer must not repeat it, not
    // even as an echo of the query.
    EXPECT_EQ(send("GET", QStringLiteral("/api/search?telno=2345"), lis).body.contains("2345"), false);
}

TEST_F(WebApiTest, AudioIsTheCallsSoundWithRanges)
{
    const Session s = login(QStringLiteral("lis"), QStringLiteral("listen only"));
    const TWebResponse whole = send("GET", QStringLiteral("/api/calls/12.14.26/0/audio"), s);
    ASSERT_EQ(whole.status, 200) << whole.body.constData();
    EXPECT_EQ(whole.contentType, "audio/wav");
    EXPECT_EQ(header(whole, "Accept-Ranges"), "bytes");
    const QByteArray wav = bodyOf(whole);
    // A 44-byte header and one byte for each sample: 24044 bytes for this call.
    ASSERT_EQ(wav.size(), 44 + call.size());
    // Exact equality works because SetUp packed this call with method 0, which gives the samples
    // back unchanged.
    EXPECT_EQ(wav.mid(44), call);

    // Both ends of a range are included, so 1000-1999 is 1000 bytes, the slice mid(1000, 1000).
    // The total after the slash is the size of the whole file, not of the part.
    const TWebResponse part =
        send("GET", QStringLiteral("/api/calls/12.14.26/0/audio"), s, {}, {{"range", "bytes=1000-1999"}});
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(header(part, "Content-Range"), "bytes 1000-1999/" + QByteArray::number(wav.size()));
    EXPECT_EQ(bodyOf(part), wav.mid(1000, 1000));
    // Starts far behind the last byte. The 416 still names the full size, from which a player can
    // choose a valid range.
    const TWebResponse beyond =
        send("GET", QStringLiteral("/api/calls/12.14.26/0/audio"), s, {}, {{"range", "bytes=99999999-"}});
    EXPECT_EQ(beyond.status, 416);
    EXPECT_EQ(header(beyond, "Content-Range"), "bytes */" + QByteArray::number(wav.size()));
    EXPECT_TRUE(beyond.file.isEmpty());

    // The number of peaks follows the request and not the length of the call: 24000 samples are
    // reduced to 100 values.
    const QJsonObject w =
        QJsonDocument::fromJson(send("GET", QStringLiteral("/api/calls/12.14.26/0/waveform?points=100"), s).body)
            .object();
    EXPECT_EQ(w.value(QStringLiteral("peaks")).toArray().size(), 100);
    EXPECT_NEAR(w.value(QStringLiteral("seconds")).toDouble(), 3.0, 0.01);
    // Only the first request of a playback is logged, not every seek.
    EXPECT_EQ(auditEvents().count(QStringLiteral("play lis 12.14.26/0")), 1);
}

TEST_F(WebApiTest, ADamagedCallGetsAnErrorAndTheRestWorks)
{
    // The ring of channel 1 now holds a JPEG-of-samples block there, damaged.
    ASSERT_GT(PackCall(1, call, 1, 0), 0);
    // The table is not touched. Its row for record 0 still points at this sound, so the fault
    // comes to light when the call is unpacked and not when the day is listed.
    DamageFirstBlock(1, 2000, '\x00');
    const Session s = login(QStringLiteral("super"), QStringLiteral("super secret"));
    const TWebResponse bad = send("GET", QStringLiteral("/api/calls/12.14.26/0/audio"), s);
    // No file is attached to the error, so a half-unpacked sound is never sent as if it were
    // whole.
    EXPECT_EQ(bad.status, 500);
    EXPECT_TRUE(bad.file.isEmpty());
    // Channel 3 has a ring of its own, which the damage does not reach.
    EXPECT_EQ(send("GET", QStringLiteral("/api/calls/12.14.26/1/audio"), s).status, 200);
    EXPECT_EQ(send("GET", QStringLiteral("/api/days/12.14.26/calls"), s).status, 200);
}

TEST_F(WebApiTest, DownloadsAsWavOrMp3)
{
    const Session s = login(QStringLiteral("super"), QStringLiteral("super secret"));
    const TWebResponse wav = send("GET", QStringLiteral("/api/calls/12.14.26/0/download?format=wav"), s);
    ASSERT_EQ(wav.status, 200);
    // The samples after the 44-byte header are the same ones that the player gets.
    EXPECT_EQ(bodyOf(wav).mid(44), call);
    // The suggested file name carries the channel in two digits.
    EXPECT_TRUE(header(wav, "Content-Disposition").contains("Ch=01.WAV"));
    const TWebResponse mp3 = send("GET", QStringLiteral("/api/calls/12.14.26/0/download?format=mp3"), s);
    ASSERT_EQ(mp3.status, 200) << mp3.body.constData();
    EXPECT_EQ(mp3.contentType, "audio/mpeg");
    EXPECT_TRUE(bodyOf(mp3).startsWith("ID3"));
    // The format has to be one of the known words; anything else is refused before it could become
    // part of a file name.
    EXPECT_EQ(send("GET", QStringLiteral("/api/calls/12.14.26/0/download?format=../../x"), s).status, 400);
    // Two: the WAV and the MP3. The request with the unknown format leaves no record.
    EXPECT_EQ(auditEvents().count(QStringLiteral("download super 12.14.26/0")), 2);
}

// A row packed as MPEG Layer-3 is played and downloaded as its ring's frames (audio/mpeg, ranges as for WAV).
TEST_F(WebApiTest, Mp3RowsAreServedAsTheirStoredFrames)
{
    // Puts the sound into the ring of channel 3 again, now with method 4. The table stays as SetUp
    // made it, and record 1 leads to the new sound.
    ASSERT_GT(PackCall(3, SyntheticSpeech::Make(8000 * 2, 5), 4, 0), 0);
    const QString stored = root + QStringLiteral("stored.mp3");
    // Reads the frames straight from the ring, which gives a reference that does not pass through
    // the API.
    ASSERT_TRUE(CopyStoredMp3(TExportSource{true, {}, RunFolders()->rings[3], RingRecords, 0}, stored).ok);
    const QByteArray frames = ReadAll(stored);
    // The range below starts at byte 72 and needs something left to return.
    ASSERT_GT(frames.size(), 72);

    const Session s = login(QStringLiteral("super"), QStringLiteral("super secret"));
    const TWebResponse whole = send("GET", QStringLiteral("/api/calls/12.14.26/1/audio"), s);
    ASSERT_EQ(whole.status, 200) << whole.body.constData();
    EXPECT_EQ(whole.contentType, "audio/mpeg");
    EXPECT_EQ(bodyOf(whole), frames);
    // A range without an end runs to the last byte, numbered size - 1: for 4000 bytes the header
    // would read "bytes 72-3999/4000".
    const TWebResponse part =
        send("GET", QStringLiteral("/api/calls/12.14.26/1/audio"), s, {}, {{"range", "bytes=72-"}});
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(header(part, "Content-Range"),
              "bytes 72-" + QByteArray::number(frames.size() - 1) + '/' + QByteArray::number(frames.size()));
    EXPECT_EQ(bodyOf(part), frames.mid(72));

    // Unlike playback, the download puts tags in front. The frames behind them have to be the
    // stored ones, so the sound is not encoded a second time.
    const TWebResponse mp3 = send("GET", QStringLiteral("/api/calls/12.14.26/1/download?format=mp3"), s);
    ASSERT_EQ(mp3.status, 200) << mp3.body.constData();
    EXPECT_EQ(mp3.contentType, "audio/mpeg");
    const QByteArray tagged = bodyOf(mp3);
    EXPECT_TRUE(tagged.startsWith("ID3"));
    EXPECT_TRUE(tagged.endsWith(frames)) << "the tags, then the stored frames";
    // The waveform still comes from the unpacked sound.
    EXPECT_EQ(send("GET", QStringLiteral("/api/calls/12.14.26/1/waveform?points=50"), s).status, 200);
    // WAV can still be had for such a row, which means unpacking the frames.
    EXPECT_EQ(send("GET", QStringLiteral("/api/calls/12.14.26/1/download?format=wav"), s).contentType, "audio/wav");
}

// /metrics: the recorder's health state as Prometheus text, to administrators and to a scraper with the token;
// nothing from a state that is missing, damaged or no longer renewed.
TEST_F(WebApiTest, MetricsForAdministratorsAndTheScrapeToken)
{
    THealthSnapshot state;
    state.pid = 1;
    // Published at this very moment by the API's wall clock, so the state counts as fresh until
    // wall is moved.
    state.updatedMs = wall;
    state.channels.push_back(THealthChannelState{.channel = 2, .watched = true, .recording = true});
    state.gauges.push_back(THealthGauge{QStringLiteral("pack_queue"), QStringLiteral("records waiting"), 3, 0});
    ASSERT_TRUE(WriteAll(root + QStringLiteral("health.json"), HealthStateJson(state)));
    const Session admin = login(QStringLiteral("admin"), QStringLiteral("admin secret"));
    const Session lis = login(QStringLiteral("lis"), QStringLiteral("listen only"));
    // 401 means that nobody was recognised, 403 that the account is known but may not do this. The
    // wrong token is the right one with a letter added, so matching its beginning is not enough.
    // An Authorization header decides alone: a bad token is refused even beside an administrator's
    // cookie.
    const struct {
        const char* what;
        Session session;
        QByteArray authorization;
        int status;
    } cases[] = {
        {"administrator", admin, {}, 200},
        {"listener", lis, {}, 403},
        {"nobody", {}, {}, 401},
        {"the token", {}, "Bearer scrape token", 200},
        {"a wrong token", {}, "Bearer scrape tokens", 401},
        {"a wrong token with a session", admin, "Bearer x", 401},
        {"another scheme", {}, "Basic c2NyYXBlIHRva2Vu", 401},
    };
    for (const auto& c : cases) {
        QHash<QByteArray, QByteArray> headers;
        if (!c.authorization.isEmpty())
            headers.insert("authorization", c.authorization);
        // The session's token is left out, since reading needs no CSRF check.
        const TWebResponse r = send("GET", QStringLiteral("/metrics"), Session{c.session.cookie, {}}, {}, headers);
        EXPECT_EQ(r.status, c.status) << c.what;
        // The metric's name must appear in the granted answers and in no refusal.
        EXPECT_EQ(r.body.contains("pack_queue"), c.status == 200) << c.what;
        if (c.status == 200) {
            EXPECT_EQ(r.contentType, "text/plain; version=0.0.4; charset=utf-8");
            EXPECT_EQ(r.body, PrometheusText(state)) << "what the health core writes";
        }
    }
    const QHash<QByteArray, QByteArray> token{{"authorization", "Bearer scrape token"}};
    // One millisecond past three publishing intervals. The file is unchanged and still parses, so
    // its age alone makes it unusable.
    wall += 3 * state.intervalMs + 1;
    EXPECT_EQ(send("GET", QStringLiteral("/metrics"), {}, {}, token).status, 503) << "a stale state";
    ASSERT_TRUE(WriteAll(root + QStringLiteral("health.json"), "{\"format\":"));
    // 503 rather than an empty 200, so that a scraper records a failed scrape instead of a
    // recorder without metrics.
    EXPECT_EQ(send("GET", QStringLiteral("/metrics"), {}, {}, token).status, 503) << "a damaged state";
    QFile::remove(root + QStringLiteral("health.json"));
    EXPECT_EQ(send("GET", QStringLiteral("/metrics"), {}, {}, token).status, 503) << "no state";
}

// /api/live: each channel's state as the recorder publishes it, a listener's channels only, nothing from a
// recorder that stopped publishing.
TEST_F(WebApiTest, LiveStateOfTheChannels)
{
    const Session admin = login(QStringLiteral("admin"), QStringLiteral("admin secret"));
    const Session lis = login(QStringLiteral("lis"), QStringLiteral("listen only"));
    // Expects 200 in all cases: a recorder that is not running is a normal answer here, told by
    // the field "running", where /metrics answers 503.
    const auto live = [&](const Session& s) {
        const TWebResponse r = send("GET", QStringLiteral("/api/live"), s);
        EXPECT_EQ(r.status, 200);
        return QJsonDocument::fromJson(r.body).object();
    };
    EXPECT_FALSE(live(admin).value(QStringLiteral("running")).toBool()) << "nothing published yet";

    TLiveState state;
    state.updatedMs = wall;
    // Channel, state, level in dB, start of the running recording in ms, and alerts. The first
    // recording began 65000 ms before the wall clock, which the answer turns into 65 seconds; the
    // others have no start and hold 0.
    state.channels = {{1, TLiveChannelState::Recording, -12, wall - 65'000, {}},
                      {2, TLiveChannelState::Listening, -48, 0, {}},
                      {3, TLiveChannelState::Failed, -1000, 0, {QStringLiteral("Card 2: capture lost")}},
                      {4, TLiveChannelState::Off, -1000, 0, {}}};
    ASSERT_TRUE(WriteAll(root + QStringLiteral("live.json"), LiveStateJson(state)));
    const QJsonObject all = live(admin);
    EXPECT_TRUE(all.value(QStringLiteral("running")).toBool());
    const QJsonArray channels = all.value(QStringLiteral("channels")).toArray();
    ASSERT_EQ(channels.size(), 4);
    const char* const states[] = {"recording", "listening", "failed", "off"};
    // Channels come back in the order in which they were published, which lets the index pair them
    // with the expected names.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(channels[i].toObject().value(QStringLiteral("state")).toString(), QLatin1String(states[i]));
    EXPECT_EQ(channels[0].toObject().value(QStringLiteral("seconds")).toInt(), 65);
    EXPECT_EQ(channels[0].toObject().value(QStringLiteral("levelDb")).toInt(), -12);
    EXPECT_EQ(channels[2].toObject().value(QStringLiteral("alerts")).toArray().first().toString(),
              QStringLiteral("Card 2: capture lost"));

    // The same file answers both accounts; the listener's channel list cuts four entries down to
    // one.
    const QJsonArray limited = live(lis).value(QStringLiteral("channels")).toArray();
    ASSERT_EQ(limited.size(), 1) << "a listener of channel 1";
    EXPECT_EQ(limited[0].toObject().value(QStringLiteral("channel")).toInt(), 1);

    // Past three intervals the last levels and states are withheld too, so that a page cannot show
    // a stopped recorder as if it were live.
    wall += 3 * state.intervalMs + 1;
    EXPECT_FALSE(live(admin).value(QStringLiteral("running")).toBool());
    EXPECT_TRUE(live(admin).value(QStringLiteral("channels")).toArray().isEmpty());
}

TEST_F(WebApiTest, SupervisorsChangeCommentsWithTheCsrfToken)
{
    const Session s = login(QStringLiteral("super"), QStringLiteral("super secret"));
    const QString target = QStringLiteral("/api/calls/12.14.26/1/comment");
    // The cookie is valid in both of these requests. A missing token and a wrong one are refused
    // alike.
    EXPECT_EQ(send("PUT", target, Session{s.cookie, {}}, "{\"comment\":\"x\"}").status, 403);
    EXPECT_EQ(send("PUT", target, Session{s.cookie, "0123"}, "{\"comment\":\"x\"}").status, 403);
    // 41 characters are too many for a comment. The text is refused as a whole and not cut to fit.
    EXPECT_EQ(send("PUT", target, s, "{\"comment\":\"" + QByteArray(41, 'x') + "\"}").status, 400);
    EXPECT_EQ(send("PUT", target, s, "{\"text\":\"x\"}").status, 400);
    // The doubled backslash leaves \n for the JSON parser, so the API receives a real line break.
    // It is stored as a space, which keeps the comment on one line.
    const TWebResponse ok = send("PUT", target, s, QStringLiteral("{\"comment\":\"перезвонить\\nзавтра\"}").toUtf8());
    ASSERT_EQ(ok.status, 200) << ok.body.constData();
    // Read back through the API to see what the table now holds, and that the edit of record 1
    // left record 0 alone.
    const QJsonArray calls = array(send("GET", QStringLiteral("/api/days/12.14.26/calls"), s));
    EXPECT_EQ(calls[1].toObject().value(QStringLiteral("comment")).toString(), QStringLiteral("перезвонить завтра"));
    EXPECT_EQ(calls[0].toObject().value(QStringLiteral("comment")).toString(), QStringLiteral("first"));
    const QList<TAuditRecord> log = audit->Read();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last().event, QStringLiteral("comment"));
    EXPECT_EQ(log.last().call, QStringLiteral("12.14.26/1"));
    // Checks the log as a whole after the edit has been added to it.
    EXPECT_TRUE(audit->Verify().ok);
}

// Another writer holds the table and never gives it up (a recorder that does not yield): the edit waits its
// bounded turn, is refused with 503, logged as failed, and the comment stays.
TEST_F(WebApiTest, ACommentEditBesideAWriterThatKeepsTheTable)
{
    TPVXDataSource holder;
    holder.SetDatabaseName(RunFolders()->dbDir);
    holder.SetTableName(QStringLiteral("12.14.26.cds"));
    holder.Open();
    // The holder must really have write access. Had it got the table read-only, nothing would
    // stand in the way of the edit and the test would prove nothing.
    ASSERT_FALSE(holder.ReadOnly());
    const Session s = login(QStringLiteral("super"), QStringLiteral("super secret"));
    const TWebResponse r = send("PUT", QStringLiteral("/api/calls/12.14.26/0/comment"), s, "{\"comment\":\"later\"}");
    EXPECT_EQ(r.status, 503) << r.body.constData();
    // The failed edit is logged under a name of its own, so the log does not claim a change that
    // never happened.
    EXPECT_EQ(auditEvents().last(), QStringLiteral("comment-failed super 12.14.26/0"));
    holder.Close();
    EXPECT_EQ(array(send("GET", QStringLiteral("/api/days/12.14.26/calls"), s))[0]
                  .toObject()
                  .value(QStringLiteral("comment"))
                  .toString(),
              QStringLiteral("first"));
    // The same request succeeds once the holder has closed the table, so the holder was the only
    // obstacle and the refused edit left nothing locked.
    EXPECT_EQ(send("PUT", QStringLiteral("/api/calls/12.14.26/0/comment"), s, "{\"comment\":\"later\"}").status, 200);
}

TEST_F(WebApiTest, AdministratorsReadTheAuditLog)
{
    login(QStringLiteral("lis"), QStringLiteral("listen only"));
    const Session s = login(QStringLiteral("admin"), QStringLiteral("admin secret"));
    const QJsonObject a = QJsonDocument::fromJson(send("GET", QStringLiteral("/api/audit"), s).body).object();
    EXPECT_TRUE(a.value(QStringLiteral("intact")).toBool());
    // The two sign-ins. Reading the log adds no entry to the answer.
    EXPECT_EQ(a.value(QStringLiteral("entries")).toArray().size(), 2);
}

TEST_F(WebApiTest, AnAuditLogThatCannotBeWrittenStopsTheAction)
{
    // Has to come before the log is broken, because a sign-in is logged too.
    const Session s = login(QStringLiteral("super"), QStringLiteral("super secret"));
    // A folder under the log's name makes opening it for writing fail for any user, which taking
    // away file permissions would not do for root.
    QFile::remove(audit->File());
    QDir().mkpath(audit->File()); // a folder where the log should be
    // Playback changes nothing, yet it is refused: a call may not be heard without a record of who
    // heard it.
    EXPECT_EQ(send("GET", QStringLiteral("/api/calls/12.14.26/0/audio"), s).status, 503);
    EXPECT_EQ(send("PUT", QStringLiteral("/api/calls/12.14.26/0/comment"), s, "{\"comment\":\"unlogged\"}").status,
              503);
    // Listing the day is not logged and therefore still works, which lets the test see that the
    // comment was not changed.
    EXPECT_EQ(array(send("GET", QStringLiteral("/api/days/12.14.26/calls"), s))[0]
                  .toObject()
                  .value(QStringLiteral("comment"))
                  .toString(),
              QStringLiteral("first"));
}

// The service's data folder on a full disk: the audit log cannot grow, so the edit is refused with the reason,
// and the table is as it was.
TEST_F(WebApiTest, AFullDiskStopsCommentEditsWithAClearMessage)
{
    TFullVolume volume;
    ASSERT_TRUE(volume.Valid());
    // Only the audit log lies on the small volume. Table, accounts and cache stay where they were,
    // so a refusal can come from the log alone.
    TWebAudit fullAudit(volume.Path() + QStringLiteral("audit.log"));
    // Written while there is still room, so the log exists and has an entry before the disk fills
    // up.
    ASSERT_TRUE(fullAudit.Append(TAuditEntry{QStringLiteral("x"), {}, QStringLiteral("start"), {}, {}}));
    TWebApi::Options o;
    o.dbDir = RunFolders()->dbDir;
    o.cacheDir = root + QStringLiteral("cache/");
    // A second API over the same table and accounts. send() and login() speak to the fixture's own
    // one, so the requests for this one are built by hand.
    TWebApi onFull(o, *accounts, fullAudit);
    const QByteArray body = "{\"user\":\"super\",\"password\":\"super secret\"}";
    // The members in order: method, path, query, headers, body and peer.
    TWebRequest signInRequest{"POST", QStringLiteral("/api/login"), {}, {{"content-type", "application/json"}},
                              body,   QStringLiteral("127.0.0.1")};
    // Signs in before the volume is filled, since the sign-in needs a log entry of its own.
    const TWebResponse signedIn = onFull.Handle(signInRequest);
    ASSERT_EQ(signedIn.status, 200);
    QByteArray cookie;
    for (const auto& [name, value] : signedIn.headers)
        if (name == "Set-Cookie")
            cookie = value.left(value.indexOf(';'));
    const QByteArray csrf =
        QJsonDocument::fromJson(signedIn.body).object().value(QStringLiteral("csrf")).toString().toLatin1();
    volume.Fill();
    TWebRequest edit{"PUT",
                     QStringLiteral("/api/calls/12.14.26/0/comment"),
                     {},
                     {{"cookie", cookie}, {"x-csrf-token", csrf}},
                     "{\"comment\":\"lost?\"}",
                     QStringLiteral("127.0.0.1")};
    const TWebResponse refused = onFull.Handle(edit);
    // Gives the space back right after the answer, before anything is checked, so that a failed
    // expectation does not leave the volume full.
    volume.Release();
    EXPECT_EQ(refused.status, 503);
    EXPECT_TRUE(refused.body.contains("audit log cannot be written")) << refused.body.constData();
    // Read through the fixture's API, which uses the same table and has a log it can write to.
    EXPECT_EQ(array(send("GET", QStringLiteral("/api/days/12.14.26/calls"),
                         login(QStringLiteral("super"), QStringLiteral("super secret"))))[0]
                  .toObject()
                  .value(QStringLiteral("comment"))
                  .toString(),
              QStringLiteral("first"));
    // The append that failed must not leave part of an entry behind, or the log would no longer
    // verify.
    EXPECT_TRUE(fullAudit.Verify().ok);
}

TEST_F(WebApiTest, PageTextsInBothLanguages)
{
    // Asked for without a session, because the sign-in page needs its texts too.
    const QJsonObject ru = QJsonDocument::fromJson(send("GET", QStringLiteral("/texts/ru.json")).body).object();
    const QJsonObject en = QJsonDocument::fromJson(send("GET", QStringLiteral("/texts/en.json")).body).object();
    // Without this an empty answer would let both loops below pass without checking anything.
    ASSERT_FALSE(en.isEmpty());
    for (auto it = en.begin(); it != en.end(); ++it) {
        // The keys are the English texts themselves, so the English file maps each to itself, and
        // a Russian value equal to its key is one that was not translated.
        EXPECT_EQ(it.value().toString(), it.key());
        EXPECT_NE(ru.value(it.key()).toString(), it.key())
            << "no Russian text for \"" << it.key().toStdString() << "\"";
    }
    // Keys are case-blind and the first of a name wins: a page text defined again with another text would show
    // the other one.
    QFile lng(QStringLiteral(SORVA_SOURCE_DIR "/share/lng/SvVX.lng"));
    ASSERT_TRUE(lng.open(QIODevice::ReadOnly));
    // From the lower-case name to the different texts given for it. A name repeated with the same
    // text still counts once, as the set keeps no duplicates.
    QHash<QString, QSet<QByteArray>> defined;
    for (const QByteArray& line : lng.readAll().split('\n'))
        if (line.startsWith('<') && line.contains(">="))
            defined[QString::fromUtf8(line.mid(1, line.indexOf(">=") - 1)).toLower()].insert(
                line.mid(line.indexOf(">=") + 2).trimmed());
    // Exactly one: none means that the page text is missing from the language file, two or more
    // that its definitions disagree.
    for (auto it = en.begin(); it != en.end(); ++it)
        EXPECT_EQ(defined.value(it.key().toLower()).size(), 1) << "\"" << it.key().toStdString() << "\" in SvVX.lng";
}

} // namespace
