// sorvactl health as a monitoring system runs it: the plugin exit code and one line per problem, in text and
// JSON, from the state file of the application home; UNKNOWN when no recorder publishes or its state is stale.

#include "SorvactlProcess.h"
#include "health/HealthState.h"
#include "platform/files/SafeFile.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

TAlert Alert(TAlertKind kind, int subject, TSeverity severity, const char* text)
{
    TAlert a;
    a.kind = kind;
    a.subject = subject;
    a.severity = severity;
    a.text = QLatin1String(text);
    return a;
}

// One state file and what the command must make of it. For code 3 lines stays empty, because the
// test then checks the UNKNOWN prefix instead of the full text.
struct Case {
    const char* name;
    const char* state; // "none", "garbage", or a state made from the fields below
    std::vector<TAlert> alerts;
    // Taken off the current time; 120000 against the interval of 10000 set below is twelve
    // intervals and has to count as stale.
    qint64 ageMs = 0;
    bool deadWriter = false;
    int code;
    QStringList lines;
};

TEST(HealthCommand, ExitCodeAndOneLinePerProblem)
{
    // The case with two alerts stores the warning first but expects the critical line first, so
    // printing in stored order would fail. The stale case holds a warning that in a fresh state
    // gives code 1; expecting 3 shows that age overrides it.
    const std::vector<Case> cases = {
        {"no recorder", "none", {}, 0, false, 3, {}},
        {"damaged state", "garbage", {}, 0, false, 3, {}},
        {"healthy", "state", {}, 0, false, 0, {QStringLiteral("OK: no problems, 0 channels watched")}},
        {"warning",
         "state",
         {Alert(TAlertKind::DeadLine, 3, TSeverity::Warning, "Channel 3: no sound for 20 min")},
         0,
         false,
         1,
         {QStringLiteral("WARNING: Channel 3: no sound for 20 min")}},
        {"critical first",
         "state",
         {Alert(TAlertKind::Clipping, 1, TSeverity::Warning, "Channel 1: clipping"),
          Alert(TAlertKind::CaptureLost, 2, TSeverity::Critical, "Card 2: capture lost")},
         0,
         false,
         2,
         {QStringLiteral("CRITICAL: Card 2: capture lost"), QStringLiteral("WARNING: Channel 1: clipping")}},
        {"stale", "state", {Alert(TAlertKind::DeadLine, 3, TSeverity::Warning, "x")}, 120000, false, 3, {}},
        {"writer gone", "state", {}, 0, true, 3, {}},
    };
    for (const Case& c : cases) {
        // A new home for each case, so no state file is left over from the one before; for "none"
        // it stays empty.
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SORVA_HOME"), home.path() + QStringLiteral("/"));
        const QString file = home.path() + QStringLiteral("/health.json");
        if (QLatin1String(c.state) == QLatin1String("garbage")) {
            ASSERT_TRUE(TReplaceFile::WriteWhole(file, "{not json"));
        } else if (QLatin1String(c.state) == QLatin1String("state")) {
            THealthSnapshot s;
            // A process id that is certainly gone: a child that has ended and been reaped.
            if (c.deadWriter) {
                // The child leaves with _exit, which skips the exit handlers and buffered output
                // copied from the test. Without waitpid it would remain a zombie, whose id still
                // exists.
                const pid_t child = ::fork();
                if (child == 0)
                    ::_exit(0);
                int status = 0;
                ::waitpid(child, &status, 0);
                s.pid = child;
            } else {
                // The test process outlives the command it starts, so the writer is alive when the
                // state is read.
                s.pid = ::getpid();
            }
            s.updatedMs = QDateTime::currentMSecsSinceEpoch() - c.ageMs;
            s.intervalMs = 10000;
            s.alerts = c.alerts;
            ASSERT_TRUE(TReplaceFile::WriteWhole(file, HealthStateJson(s)));
        }
        const SorvactlResult text = RunSorvactl({QStringLiteral("health")}, env);
        EXPECT_EQ(text.code, c.code) << c.name << ": " << text.out.toStdString() << text.err.toStdString();
        // Without trimming, the final line break would add an empty last entry.
        const QStringList lines = text.out.trimmed().split(QLatin1Char('\n'));
        if (c.code == 3) {
            ASSERT_EQ(lines.size(), 1) << c.name;
            EXPECT_TRUE(lines[0].startsWith(QStringLiteral("UNKNOWN: "))) << c.name << ": " << lines[0].toStdString();
        } else {
            EXPECT_EQ(lines, c.lines) << c.name << ": " << text.out.toStdString();
        }
        const SorvactlResult json =
            RunSorvactl({QStringLiteral("health"), QStringLiteral("--format"), QStringLiteral("json")}, env);
        EXPECT_EQ(json.code, c.code) << c.name;
        const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8()).object();
        // The fallback of -1 keeps a missing code from passing as 0.
        EXPECT_EQ(o.value(QStringLiteral("code")).toInt(-1), c.code) << c.name << ": " << json.out.toStdString();
        // Code 0 lists no problem. Otherwise there is one entry per alert but at least one:
        // without a recorder max(1, 0) gives 1 for the UNKNOWN reason, and the case with two
        // alerts gives 2.
        EXPECT_EQ(o.value(QStringLiteral("problems")).toArray().size(),
                  c.code == 0 ? 0 : qsizetype(std::max<size_t>(1, c.alerts.size())))
            << c.name;
    }
}

TEST(HealthCommand, AWrongCommandLineIsUnknown)
{
    for (const QStringList& args :
         {QStringList{QStringLiteral("health"), QStringLiteral("--format"), QStringLiteral("xml")},
          QStringList{QStringLiteral("health"), QStringLiteral("extra")},
          QStringList{QStringLiteral("health"), QStringLiteral("--bogus")}}) {
        const SorvactlResult r = RunSorvactl(args);
        // A usage error must not end with 1 or 2, which a monitoring system would take for a
        // warning or a critical state of the recorder.
        EXPECT_EQ(r.code, 3) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
}

} // namespace
