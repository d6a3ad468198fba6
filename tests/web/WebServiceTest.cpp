// sorva_web and `sorvactl web` as processes, spoken to over loopback as a browser or a hostile client would:
// accounts made with the tool, the security table on the wire, oversized requests, a slow client beside
// others, ranges, and the audit log checked by the tool.

#include "../pack/ExportTestSupport.h"
#include "../tools/SorvactlProcess.h"
#include "health/HealthState.h"
#include "signal/SyntheticSpeech.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTcpSocket>

namespace {

// Every request helper returns one of these. A status of 0 fails a check for an exact code but
// passes an EXPECT_NE, so tests that accept any refusal also accept a dropped connection.
struct Reply {
    int status = 0; // 0: no answer (the connection closed)
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// Splits one HTTP/1.1 answer (the connection closed after it).
Reply parseReply(const QByteArray& raw)
{
    // Stays at its defaults, status 0 included, when the bytes do not start as HTTP or the blank
    // line that ends the headers never came.
    Reply r;
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (!raw.startsWith("HTTP/1.") || end < 0)
        return r;
    // Splitting at the line feed leaves a carriage return at the end of each line. The trimming
    // below takes it off the header values.
    const QList<QByteArray> lines = raw.left(end).split('\n');
    // "HTTP/1.1 206 Partial Content" splits at the spaces and part 1 gives 206. A status line
    // without a second part gives 0.
    r.status = lines[0].split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // A line without a name before the colon is skipped. Names are stored in lower case, so
        // lookups must use lower case too, and a repeated header keeps its last value.
        if (colon > 0)
            r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // The body is everything after the four bytes of the blank line, with no regard to
    // Content-Length, so it is whole only if the caller read until the connection closed.
    r.body = raw.mid(end + 4);
    return r;
}

// Each test gets two packed calls, a day table, a configuration and two accounts from SetUp, but
// no running service. Tests call start() themselves, because some need only the tool and others
// must change the configuration before the service reads it.
class WebService : public ExportTest {
protected:
    QProcess service;
    quint16 port = 0;
    QString config;
    QByteArray call;

    void SetUp() override
    {
        ExportTest::SetUp();
        // Two seconds at 8000 samples a second. The same sound is packed for both channels and
        // kept in the fixture, so that the audio test can compare what the service sends with what
        // went in.
        call = SyntheticSpeech::Make(8000 * 2, 4);
        const qint64 len1 = PackCall(1, call, 0, 0);
        const qint64 len2 = PackCall(2, call, 0, 0);
        ASSERT_GT(len1, 0);
        // The order of the records gives the index in the URLs: /api/calls/12.14.26/0 is the call
        // on channel 1 and /1 the call on channel 2. The number 7788 stands only in the second
        // record, so finding it in an answer shows that channel 2 data got out.
        MakeTable({{.channel = 1,
                    .start = QDateTime(QDate(2026, 12, 14), QTime(9, 0)),
                    .lenPos = len1,
                    .comment = QStringLiteral("one")},
                   {.channel = 2,
                    .start = QDateTime(QDate(2026, 12, 14), QTime(9, 30)),
                    .lenPos = len2,
                    .telNo = QStringLiteral("7788")}});
        QByteArray cfg = ReaderConfig();
        // The body limit of 4096 bytes is small so that a test can pass it with a short request.
        // [Web] is the last section written, and the TLS test depends on that when it appends its
        // keys to the end of the file.
        cfg += "[Web]\nDataDir=" + QFile::encodeName(root) + "web/\nMaxBodyBytes=4096\nConnectionTimeout=30\n";
        config = root + QStringLiteral("Sorva_VX.CFQ");
        ASSERT_TRUE(WriteAll(config, cfg));
        ASSERT_EQ(tool({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("super"),
                        QStringLiteral("--role"), QStringLiteral("supervisor")},
                       "super secret\n")
                      .code,
                  0);
        // The listener is granted channel 1 only, so record 1, on channel 2, is the one this
        // account must not reach.
        ASSERT_EQ(tool({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("lis"), QStringLiteral("--role"),
                        QStringLiteral("listener"), QStringLiteral("--channels"), QStringLiteral("1")},
                       "listen only\n")
                      .code,
                  0);
    }

    void TearDown() override
    {
        // Tests that never started the service, or have already stopped it, skip this. Otherwise
        // it is asked to end and gets up to 30 seconds to do so.
        if (service.state() != QProcess::NotRunning) {
            service.terminate();
            service.waitForFinished(30000);
        }
    }

    using ToolResult = SorvactlResult;
    // Callers give only the words after "web", such as user list; the group name and the
    // configuration of this test are added here. Passwords go in as input, ending in a line feed,
    // and not as arguments.
    ToolResult tool(QStringList args, const QByteArray& input = {})
    {
        args.prepend(QStringLiteral("web"));
        args << QStringLiteral("--config") << config;
        return RunSorvactl(args, QProcessEnvironment::systemEnvironment(), input);
    }

    // Starts the service on a port the system chooses and waits for its "listening on" line.
    void start()
    {
        // Port 0 lets the system pick a free port, so tests running side by side do not collide.
        // The real number is known only from the service's output.
        service.start(QStringLiteral(SORVA_BIN_DIR "/sorva_web"),
                      {QStringLiteral("--config"), config, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
        // Output is gathered over all reads, since the awaited line may arrive in pieces.
        QByteArray out;
        static const QRegularExpression line(QStringLiteral("listening on http://127\\.0\\.0\\.1:([0-9]+)"));
        const QDeadlineTimer deadline(60000);
        // Waits in steps of 100 ms for up to a minute, but gives up at once when the process has
        // ended, so that a failed start is reported with its error output and without the full
        // delay.
        while (!deadline.hasExpired() && service.state() != QProcess::NotRunning) {
            service.waitForReadyRead(100);
            out += service.readAllStandardOutput();
            const QRegularExpressionMatch m = line.match(QString::fromUtf8(out));
            if (m.hasMatch()) {
                port = quint16(m.captured(1).toUInt());
                return;
            }
        }
        FAIL() << "sorva_web did not start: " << out.constData() << service.readAllStandardError().constData();
    }

    // The socket stays the caller's. A failed connection is recorded with EXPECT, because the
    // ASSERT macros can't be used in a function that returns a value.
    QTcpSocket* connectTo(QTcpSocket& s)
    {
        s.connectToHost(QStringLiteral("127.0.0.1"), port);
        EXPECT_TRUE(s.waitForConnected(10000));
        return &s;
    }

    // Sends raw bytes and reads until the service closes the connection.
    Reply raw(const QByteArray& request)
    {
        QTcpSocket s;
        connectTo(s);
        s.write(request);
        QByteArray in;
        const QDeadlineTimer deadline(60000);
        // The end of the answer is the close of the connection, so a request sent here needs
        // "Connection: close" or the loop runs to its deadline. The read after the loop takes
        // bytes that arrived together with the close.
        while (!deadline.hasExpired() && s.state() == QAbstractSocket::ConnectedState) {
            s.waitForReadyRead(100);
            in += s.readAll();
        }
        in += s.readAll();
        return parseReply(in);
    }

    // Optional headers are sent only when their argument is not empty, so leaving out the cookie
    // or the token tests exactly that absence. The extra argument must hold complete header lines,
    // each with its own CR LF, since the blank line follows it directly.
    Reply request(const QByteArray& method, const QByteArray& target, const QByteArray& cookie = {},
                  const QByteArray& csrf = {}, const QByteArray& body = {}, const QByteArray& extra = {})
    {
        QByteArray r = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
        if (!cookie.isEmpty())
            r += "Cookie: " + cookie + "\r\n";
        if (!csrf.isEmpty())
            r += "X-CSRF-Token: " + csrf + "\r\n";
        // The length is counted in bytes from the body itself. A request without a body, such as
        // the sign-out, carries neither of these headers.
        if (!body.isEmpty())
            r += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
        return raw(r + extra + "\r\n" + body);
    }

    // The two halves of a sign-in: the cookie goes into the Cookie header as it stands, and the
    // token is sent beside it for requests that change something.
    struct Session {
        QByteArray cookie, csrf;
    };
    // The JSON is joined from the raw arguments, so a user or password with a quote or backslash
    // would break it. A refused sign-in leaves both fields empty, which callers check through the
    // cookie.
    Session login(const QByteArray& user, const QByteArray& password)
    {
        const Reply r =
            request("POST", "/api/login", {}, {}, "{\"user\":\"" + user + "\",\"password\":\"" + password + "\"}");
        const QByteArray set = r.headers.value("set-cookie");
        // Only the part before the first semicolon goes back to the server: "n=v; Path=/" becomes
        // "n=v". The attributes are meant for the browser.
        return {set.left(set.indexOf(';')),
                QJsonDocument::fromJson(r.body).object().value(QStringLiteral("csrf")).toString().toLatin1()};
    }
};

TEST_F(WebService, AccountsAndTheAuditLogThroughTheTool)
{
    const ToolResult list = tool({QStringLiteral("user"), QStringLiteral("list")});
    EXPECT_EQ(list.code, 0);
    // Name, role and channels, separated by tabs, in the order in which SetUp added the accounts.
    EXPECT_EQ(list.out, QStringLiteral("super\tsupervisor\tall\nlis\tlistener\t1\n"));
    // The listing must not show any of the stored password hash, whose text would carry the name
    // of the algorithm.
    EXPECT_FALSE(list.out.contains(QStringLiteral("argon2")));
    // The rows run in order against the same accounts, so lis gets a new password before being
    // removed. Code 2 marks arguments that are refused as such, like a missing role or a name with
    // a path in it; code 1 marks a well-formed command that can't be carried out, like a name
    // already taken or a password too short.
    const struct {
        QStringList args;
        QByteArray input;
        int code;
    } cases[] = {
        {{QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("x")}, "long enough\n", 2}, // no role
        {{QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("x"), QStringLiteral("--role"),
          QStringLiteral("king")},
         "long enough\n",
         2},
        {{QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("super"), QStringLiteral("--role"),
          QStringLiteral("listener")},
         "long enough\n",
         1},
        {{QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("y"), QStringLiteral("--role"),
          QStringLiteral("listener")},
         "short\n",
         1},
        {{QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("../y"), QStringLiteral("--role"),
          QStringLiteral("listener")},
         "long enough\n",
         2},
        {{QStringLiteral("user"), QStringLiteral("passwd"), QStringLiteral("nobody")}, "long enough\n", 1},
        {{QStringLiteral("user"), QStringLiteral("remove"), QStringLiteral("nobody")}, {}, 1},
        {{QStringLiteral("user"), QStringLiteral("passwd"), QStringLiteral("lis")}, "a new password\n", 0},
        {{QStringLiteral("user"), QStringLiteral("remove"), QStringLiteral("lis")}, {}, 0},
        {{QStringLiteral("audit"), QStringLiteral("--verify")}, {}, 0},
    };
    for (const auto& c : cases) {
        const ToolResult r = tool(c.args, c.input);
        EXPECT_EQ(r.code, c.code) << c.args.join(QLatin1Char(' ')).toStdString() << ": " << r.err.toStdString();
    }
    // Only super is left: lis was removed, and none of the refused additions left an account
    // behind.
    EXPECT_EQ(tool({QStringLiteral("user"), QStringLiteral("list")}).out, QStringLiteral("super\tsupervisor\tall\n"));
    const ToolResult log = tool({QStringLiteral("audit")});
    EXPECT_TRUE(log.out.contains(QStringLiteral("user-add\t\tlis as listener"))) << log.out.toStdString();
    EXPECT_TRUE(log.out.contains(QStringLiteral("user-remove\t\tlis")));

    // An entry edited by hand is found and named.
    const QString file = root + QStringLiteral("web/audit.log");
    QByteArray bytes = ReadAll(file);
    // Changes the role in the second entry, the one SetUp caused by adding lis after super. The
    // log passed --verify in the table above, so a failure now comes from this edit alone.
    bytes.replace("lis as listener", "lis as administrator");
    ASSERT_TRUE(WriteAll(file, bytes));
    const ToolResult verify = tool({QStringLiteral("audit"), QStringLiteral("--verify")});
    EXPECT_EQ(verify.code, 1);
    EXPECT_TRUE(verify.err.contains(QStringLiteral("line 2"))) << verify.err.toStdString();
}

TEST_F(WebService, TheSecurityTableOnTheWire)
{
    start();
    // Without a session: 401 and no call data, for every path.
    for (const char* path :
         {"/api/days", "/api/days/12.14.26/calls", "/api/calls/12.14.26/0", "/api/calls/12.14.26/0/audio",
          "/api/calls/12.14.26/0/download?format=wav", "/api/audit", "/api/session", "/api/x"}) {
        // The unknown path /api/x must also give 401 and not 404, so that a caller without a
        // session can't learn which paths exist.
        const Reply r = request("GET", path);
        EXPECT_EQ(r.status, 401) << path;
        // 7788 is the telephone number in the second record, and RIFF is how a WAV file begins.
        EXPECT_FALSE(r.body.contains("7788") || r.body.contains("RIFF")) << path;
    }
    EXPECT_EQ(request("POST", "/api/login", {}, {}, "{\"user\":\"super\",\"password\":\"wrong\"}").status, 401);
    const Session s = login("super", "super secret");
    ASSERT_FALSE(s.cookie.isEmpty());
    // Shows that the cookie works, so the refusals that follow are not caused by a missing
    // session.
    EXPECT_EQ(request("GET", "/api/days", s.cookie).status, 200);

    // Traversal in every path parameter, encoded and not; NUL; absolute.
    for (const char* path :
         {"/api/days/..%2f..%2f..%2fetc%2fpasswd/calls", "/api/days/%2e%2e/calls", "/api/days/12.14.26%00/calls",
          "/api/calls/..%2Fdb/0/audio", "/api/calls/12.14.26/0%00/audio", "/api/calls/12.14.26/%2e%2e/audio",
          "/api/calls/%2fetc%2fpasswd/0", "/api/calls/12.14.26/0/..%2f..%2f1/audio", "/..%2f..%2fetc%2fpasswd",
          "/%2e%2e/CMakeLists.txt"}) {
        // The session is valid, so the path itself must be refused. Decoded,
        // "..%2f..%2f..%2fetc%2fpasswd" is "../../../etc/passwd", which a check made only before
        // decoding would miss.
        const Reply r = request("GET", path, s.cookie);
        // Either refusal will do, but a closed connection will not: its status 0 fails here.
        EXPECT_TRUE(r.status == 404 || r.status == 400) << path << ": " << r.status;
        EXPECT_FALSE(r.body.contains("root:") || r.body.contains("RIFF")) << path;
    }

    // A change without the CSRF token; then with it.
    EXPECT_EQ(request("PUT", "/api/calls/12.14.26/1/comment", s.cookie, {}, "{\"comment\":\"x\"}").status, 403);
    // Differs from the refused request in the token and the text. The listing read next proves
    // that the comment was stored and not merely accepted.
    EXPECT_EQ(request("PUT", "/api/calls/12.14.26/1/comment", s.cookie, s.csrf, "{\"comment\":\"called back\"}").status,
              200);
    EXPECT_TRUE(request("GET", "/api/days/12.14.26/calls", s.cookie).body.contains("called back"));

    // A listener and a channel not granted.
    const Session lis = login("lis", "listen only");
    // Record 1 is on channel 2, and lis has channel 1 only.
    EXPECT_EQ(request("GET", "/api/calls/12.14.26/1/audio", lis.cookie).status, 403);
    // Asking for the channel by name is refused outright, while the unfiltered list below is
    // answered with the calls of that channel left out.
    EXPECT_EQ(request("GET", "/api/days/12.14.26/calls?channel=2", lis.cookie).status, 403);
    EXPECT_FALSE(request("GET", "/api/days/12.14.26/calls", lis.cookie).body.contains("7788"));

    // After sign-out the cookie is worth nothing.
    EXPECT_EQ(request("POST", "/api/logout", s.cookie, s.csrf).status, 200);
    // The same cookie got 200 on this path before the sign-out, so the session must have ended on
    // the server and not just in the browser.
    EXPECT_EQ(request("GET", "/api/days", s.cookie).status, 401);
}

TEST_F(WebService, OversizedRequestsAreRefusedAndTheServiceGoesOn)
{
    start();
    // A header of 64 KiB, sent without a session. Had the request reached the API the answer would
    // be 401, so ruling that out shows it was stopped earlier; a closed connection counts as
    // stopped too.
    const Reply headers = request("GET", "/api/days", {}, {}, {}, "X-Filler: " + QByteArray(64 * 1024, 'a') + "\r\n");
    EXPECT_NE(headers.status, 200);
    EXPECT_NE(headers.status, 401); // never reached the API
    const Reply body =
        request("POST", "/api/login", {}, {}, "{\"user\":\"super\",\"password\":\"" + QByteArray(8192, 'p') + "\"}");
    // The password alone is 8192 bytes, twice the MaxBodyBytes of 4096 that SetUp configured. Here
    // the exact code is required, so the service has to answer and not just hang up.
    EXPECT_EQ(body.status, 413);
    const Reply longPath = request("GET", "/api/days/" + QByteArray(40000, '1'));
    EXPECT_NE(longPath.status, 200);
    // A normal sign-in after all three requests shows that the process is still up and serving.
    EXPECT_FALSE(login("super", "super secret").cookie.isEmpty());
}

TEST_F(WebService, ASlowClientHoldsOnlyItsOwnConnection)
{
    start();
    const Session s = login("super", "super secret");
    QTcpSocket slow;
    connectTo(slow);
    const QByteArray slowRequest =
        "GET /api/days HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + s.cookie + "\r\nConnection: close\r\n\r\n";
    // One byte at a time, and between two bytes another client is served in full.
    for (qsizetype i = 0; i < slowRequest.size(); ++i) {
        slow.write(slowRequest.mid(i, 1));
        // Pushes each byte out of the socket's buffer before the next is written; otherwise they
        // could be gathered and sent together.
        ASSERT_TRUE(slow.waitForBytesWritten(10000));
        // At bytes 0, 8, 16 and so on, a full request on its own connection must be answered while
        // the slow one is still incomplete. Every eighth byte is enough and keeps the test short.
        if (i % 8 == 0) {
            ASSERT_EQ(request("GET", "/api/days/12.14.26/calls", s.cookie).status, 200) << "byte " << i;
        }
    }
    // The last byte completed the slow request, so it must now get its normal answer: slowness
    // alone is no reason to refuse it.
    QByteArray in;
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && slow.state() == QAbstractSocket::ConnectedState) {
        slow.waitForReadyRead(100);
        in += slow.readAll();
    }
    in += slow.readAll();
    EXPECT_EQ(parseReply(in).status, 200);
}

TEST_F(WebService, AudioRangesAndDownloads)
{
    start();
    const Session s = login("super", "super secret");
    const Reply whole = request("GET", "/api/calls/12.14.26/0/audio", s.cookie);
    ASSERT_EQ(whole.status, 200);
    EXPECT_EQ(whole.headers.value("content-type"), "audio/wav");
    // Past the 44 bytes of the WAV header the samples must equal those packed in SetUp, byte for
    // byte.
    EXPECT_EQ(whole.body.mid(44), call);
    // Both ends of a byte range are included, so 100-163 is 163 - 100 + 1 = 64 bytes, the length
    // compared below. The total in Content-Range is that of the whole file, header included.
    const Reply part = request("GET", "/api/calls/12.14.26/0/audio", s.cookie, {}, {}, "Range: bytes=100-163\r\n");
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.headers.value("content-range"), "bytes 100-163/" + QByteArray::number(whole.body.size()));
    EXPECT_EQ(part.body, whole.body.mid(100, 64));
    const Reply mp3 = request("GET", "/api/calls/12.14.26/0/download?format=mp3", s.cookie);
    EXPECT_EQ(mp3.status, 200);
    EXPECT_TRUE(mp3.body.startsWith("ID3"));
    // The tool reads the log while the service is still running. An entry names the call by day
    // and index, as the URL does.
    const ToolResult log = tool({QStringLiteral("audit")});
    EXPECT_TRUE(log.out.contains(QStringLiteral("\tplay\t12.14.26/0"))) << log.out.toStdString();
    EXPECT_TRUE(log.out.contains(QStringLiteral("\tdownload\t12.14.26/0\tmp3")));
    // The log now holds entries from the tool, which added the accounts, and from the service;
    // both must fit the same check.
    EXPECT_EQ(tool({QStringLiteral("audit"), QStringLiteral("--verify")}).code, 0);
}

// A scrape token made by the tool opens /metrics on the wire without a session; a token made after it replaces it.
TEST_F(WebService, MetricsWithTheScrapeTokenOfTheTool)
{
    THealthSnapshot state;
    state.pid = 1;
    state.updatedMs = QDateTime::currentMSecsSinceEpoch() + 3600'000; // fresh for the whole test
    state.gauges.push_back(THealthGauge{QStringLiteral("free_bytes"), QStringLiteral("free space"), 1e9, 0});
    // The test writes the health state itself, so the gauge name looked for in the scrape is known
    // beforehand.
    ASSERT_TRUE(WriteAll(root + QStringLiteral("health.json"), HealthStateJson(state)));
    // The token is made before the service starts, so it is in the configuration when that is
    // read. The tool prints the token itself, and the line end is trimmed off.
    const ToolResult first = tool({QStringLiteral("metrics-token")});
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    const QByteArray token = first.out.trimmed().toLatin1();
    EXPECT_EQ(token.size(), 64);
    EXPECT_FALSE(ReadAll(config).contains(token)) << "the configuration keeps only the digest";
    start();
    const Reply scraped = request("GET", "/metrics", {}, {}, {}, "Authorization: Bearer " + token + "\r\n");
    EXPECT_EQ(scraped.status, 200);
    EXPECT_TRUE(scraped.body.contains("free_bytes")) << scraped.body.constData();
    EXPECT_EQ(request("GET", "/metrics").status, 401);
    // A supervisor's session is recognised but does not open the metrics, hence 403; with no
    // credentials at all the answer is 401.
    EXPECT_EQ(request("GET", "/metrics", login("super", "super secret").cookie).status, 403);

    service.terminate();
    // The same QProcess is started again below, which works only once the first run has ended. The
    // restart makes the service read the configuration with the new token's digest, and start()
    // picks up the new port.
    ASSERT_TRUE(service.waitForFinished(30000));
    ASSERT_EQ(tool({QStringLiteral("metrics-token")}).code, 0);
    start();
    // This is still the first token, which gave 200 before the second one was made.
    EXPECT_EQ(request("GET", "/metrics", {}, {}, {}, "Authorization: Bearer " + token + "\r\n").status, 401);
    EXPECT_TRUE(tool({QStringLiteral("audit")}).out.contains(QStringLiteral("\tmetrics-token\t")));
}

// With a certificate and key: HTTPS only, and the session cookie is marked Secure.
TEST_F(WebService, TlsFromACertificateAndKey)
{
    const QString cert = root + QStringLiteral("cert.pem"), key = root + QStringLiteral("key.pem");
    QProcess openssl;
    // Needs the openssl program on the path. With -nodes the key is written without a passphrase,
    // so the service can load it unattended.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), key,
                   QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1")});
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().constData();
    QByteArray cfg = ReadAll(config);
    // The lines carry no section name and fall into [Web], since SetUp wrote that section last.
    ASSERT_TRUE(
        WriteAll(config, cfg + "TlsCert=" + QFile::encodeName(cert) + "\nTlsKey=" + QFile::encodeName(key) + "\n"));
    // start() can't be used here because it waits for an http address, and with TLS the line says
    // https.
    service.start(QStringLiteral(SORVA_BIN_DIR "/sorva_web"),
                  {QStringLiteral("--config"), config, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
    QByteArray out;
    static const QRegularExpression line(QStringLiteral("listening on https://127\\.0\\.0\\.1:([0-9]+)"));
    const QDeadlineTimer deadline(60000);
    // The port is 0 in a fresh fixture and so doubles as the sign that the line has not been seen.
    // Timeout and early exit both leave it 0, and the check below catches both.
    while (!deadline.hasExpired() && port == 0 && service.state() != QProcess::NotRunning) {
        service.waitForReadyRead(100);
        out += service.readAllStandardOutput();
        if (const QRegularExpressionMatch m = line.match(QString::fromUtf8(out)); m.hasMatch())
            port = quint16(m.captured(1).toUInt());
    }
    ASSERT_NE(port, 0) << out.constData();
    QSslSocket tls;
    tls.setPeerVerifyMode(QSslSocket::VerifyNone); // the test's own certificate
    tls.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(tls.waitForEncrypted(30000)) << tls.errorString().toStdString();
    const QByteArray body = "{\"user\":\"super\",\"password\":\"super secret\"}";
    // Written out by hand, since the request helpers speak over a plain socket.
    tls.write("POST /api/login HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: "
              "application/json\r\nContent-Length: "
              + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray in;
    // Ends when the service closes the connection or sends nothing for 30 seconds.
    while (tls.state() == QAbstractSocket::ConnectedState && tls.waitForReadyRead(30000))
        in += tls.readAll();
    in += tls.readAll();
    const Reply r = parseReply(in);
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.headers.value("set-cookie").contains("; Secure")) << r.headers.value("set-cookie").constData();
    EXPECT_FALSE(r.headers.value("strict-transport-security").isEmpty());
    EXPECT_NE(request("GET", "/api/days").status, 401); // plain HTTP gets no API answer
}

TEST_F(WebService, ARemoteAddressWithoutTlsIsRefused)
{
    QProcess p;
    p.start(QStringLiteral(SORVA_BIN_DIR "/sorva_web"),
            {QStringLiteral("--config"), config, QStringLiteral("--listen"), QStringLiteral("0.0.0.0:0")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    // The message must tell the user that the address is the reason.
    EXPECT_TRUE(p.readAllStandardError().contains("loopback"));
    QProcess bad;
    bad.start(QStringLiteral(SORVA_BIN_DIR "/sorva_web"), {QStringLiteral("--listen"), QStringLiteral("nowhere")});
    ASSERT_TRUE(bad.waitForFinished(60000));
    // An address that can't be read is a usage error, code 2, unlike the well-formed but refused
    // address above, which gives 1.
    EXPECT_EQ(bad.exitCode(), 2);
}

} // namespace
