// The maintenance runs against the tools an administrator would use instead, in one run:
//  - the backup of a day of CALLS calls on 16 channels (its table and every call's sound) in MB/s, against `cp`
//    of the same bytes (the rings and the table files) into an empty folder: goal within 1.5x;
//  - the statistics over 30 such days, against `sorvactl db list --format json` of each day piped through one
//    python3 that checks each row against the rings and sums per channel as the statistics do: goal faster.
// Each pair runs twice in turns (the file cache warm for both); the better time of each counts.
//
//   bench_maintenance [CALLS]     (default 2000)

#include "db/DbHandshake.h"
#include "db/RecordSchema.h"
#include "maint/DayBackup.h"
#include "maint/Statistics.h"
#include "signal/RecordingTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

constexpr int Channels = 16;
constexpr int Days = 30;

double millis(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

using Call = TRecordingRow;

// A day of calls spread over the channels, 20 s to 3 min each (1 KiB of packed sound a second, as MPEG Layer-3 at
// 8 kbit/s), packed one after the other into each channel's ring.
std::vector<Call> makeDay(int calls, const QDate& day, std::array<qint64, Channels + 1>& ringEnd)
{
    QRandomGenerator rng(uint32_t(day.toJulianDay()));
    std::vector<Call> out;
    ringEnd.fill(0);
    const double base = double(QDate(1899, 12, 30).daysTo(day));
    for (int i = 0; i < calls; ++i) {
        const int ch = 1 + i % Channels;
        const int seconds = 20 + int(rng.bounded(160));
        const qint64 lenPos = seconds;
        out.push_back({ch, base + (i * 40.0) / 86400.0, seconds / 86400.0, ringEnd[size_t(ch)], lenPos});
        ringEnd[size_t(ch)] += lenPos;
    }
    return out;
}

int run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    p.waitForFinished(-1);
    return p.exitCode();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int calls = argc > 1 ? std::max(16, std::atoi(argv[1])) : 2000;
    QTemporaryDir tmp;
    const QString root = tmp.path() + QLatin1Char('/');
    const QString db = root + QStringLiteral("db/");
    QDir().mkpath(db);
    QDir().mkpath(root + QStringLiteral("rings"));
    DbHandshake::SetLockFilePath(root + QStringLiteral("handshake.lock"));

    // One day whose rings hold exactly its sound, so the backup and `cp` copy the same bytes.
    const QDate day(2026, 12, 14);
    std::array<qint64, Channels + 1> ringEnd{};
    const std::vector<Call> dayCalls = makeDay(calls, day, ringEnd);
    WriteRecordingTable(db, RecordSchema::DayTableName(day), dayCalls);
    TRingState rings;
    QStringList ringFiles;
    QByteArray chunk(1 << 20, 0);
    for (int ch = 1; ch <= Channels; ++ch) {
        TRingState::Channel& c = rings.Of(ch);
        c.ring = root + QStringLiteral("rings/%1.pkc").arg(ch);
        c.capacity = ringEnd[size_t(ch)];
        c.packPos = ringEnd[size_t(ch)];
        QFile f(c.ring);
        f.open(QIODevice::WriteOnly);
        for (qint64 left = c.capacity * 1024; left > 0; left -= chunk.size()) {
            for (char& b : chunk)
                b = char(QRandomGenerator::global()->bounded(256));
            f.write(chunk.constData(), std::min<qint64>(left, chunk.size()));
        }
        ringFiles << c.ring;
    }
    const QString base = db + RecordSchema::DayTableName(day).chopped(4);
    const QStringList tableFiles = {base + QStringLiteral(".cds"), base + QStringLiteral(".dnx")};

    double backupMs = 1e300, cpMs = 1e300;
    qint64 bytes = 0;
    for (int round = 0; round < 2; ++round) {
        const QString cpDest = root + QStringLiteral("cp%1/").arg(round);
        QDir().mkpath(cpDest);
        cpMs = std::min(cpMs, millis([&] { run(QStringLiteral("cp"), ringFiles + tableFiles + QStringList{cpDest}); }));
        TBackupJob job;
        job.day = day;
        job.dbDir = db;
        job.backupRoot = root + QStringLiteral("BkUp%1/").arg(round);
        job.rings = rings;
        TBackupOutcome out;
        backupMs = std::min(backupMs, millis([&] { out = BackupDay(job); }));
        if (out.status != TBackupOutcome::Status::Done) {
            std::fprintf(stderr, "backup failed: %s\n", out.message.toUtf8().constData());
            return 1;
        }
        bytes = out.soundBytes + out.tableBytes;
        QDir(cpDest).removeRecursively();
        QDir(job.backupRoot).removeRecursively();
    }
    const double mb = double(bytes) / 1048576.0;
    std::printf("backup of a day: %d calls on %d channels, %.1f MB\n", calls, Channels, mb);
    std::printf("  BackupDay  %8.1f ms  %7.1f MB/s\n", backupMs, mb / (backupMs / 1000));
    std::printf("  cp         %8.1f ms  %7.1f MB/s\n", cpMs, mb / (cpMs / 1000));
    std::printf("  ratio (BackupDay time / cp time): %.2f  (goal: at most 1.5)\n\n", backupMs / cpMs);

    // Thirty such days (tables only; every row is tested against the rings, as in the main database).
    QStringList tables;
    for (int d = 0; d < Days; ++d) {
        const QDate other = day.addDays(-d);
        if (d > 0) {
            std::array<qint64, Channels + 1> end{};
            WriteRecordingTable(db, RecordSchema::DayTableName(other), makeDay(calls, other, end));
        }
        tables << db + RecordSchema::DayTableName(other);
    }
    const QString sorvactl = QCoreApplication::applicationDirPath() + QStringLiteral("/sorvactl");
    // The same work as the statistics: every row of every day, the ring check of each row (its sound still in
    // its channel's ring), and per channel the count, the total and the longest length. One python3 for all the
    // days, so the anchor is not a row of interpreter start-ups.
    QStringList ringArgs;
    for (int ch = 1; ch <= Channels; ++ch)
        ringArgs << QStringLiteral("%1:%2").arg(rings.Of(ch).packPos).arg(rings.Of(ch).capacity);
    const QString summing = QStringLiteral(
        "import json,sys\n"
        "rings=[None]+[tuple(map(int,a.split(':'))) for a in sys.argv[1:]]\n"
        "text=sys.stdin.read(); dec=json.JSONDecoder(); i=0; stats={}\n"
        "while True:\n"
        "  while i<len(text) and text[i].isspace(): i+=1\n"
        "  if i>=len(text): break\n"
        "  rows,i=dec.raw_decode(text,i)\n"
        "  for r in rows:\n"
        "    ch=int(r['Chanel'])\n"
        "    if ch<1 or ch>=len(rings) or rings[ch][0]-r['StartPos']>=rings[ch][1]: continue\n"
        "    s=stats.setdefault(ch,[0,0.0,0.0]); s[0]+=1; s[1]+=r['LenTime']; s[2]=max(s[2],r['LenTime'])\n"
        "print(sum(s[0] for s in stats.values()))\n");
    const QString script = QStringLiteral("n=%1; rings=(\"${@:1:$n}\"); shift $n; for f in \"$@\"; do \"%2\" db list "
                                          "\"$f\" --format json; done | python3 -c \"$SUM\" \"${rings[@]}\"")
                               .arg(Channels)
                               .arg(sorvactl);
    qputenv("SUM", summing.toUtf8());
    double statsMs = 1e300, listMs = 1e300;
    int counted = 0;
    for (int round = 0; round < 2; ++round) {
        listMs = std::min(listMs, millis([&] {
                              run(QStringLiteral("bash"),
                                  QStringList{QStringLiteral("-c"), script, QStringLiteral("sum")} + ringArgs + tables);
                          }));
        TStatJob job;
        job.folder = db;
        job.first = day.addDays(-(Days - 1));
        job.last = day;
        job.rings = rings;
        statsMs = std::min(statsMs, millis([&] {
                               const TStatOutcome out = ComputeStatistics(job);
                               counted = 0;
                               for (int ch = 1; ch <= Channels; ++ch)
                                   counted += out.channels[size_t(ch)].count;
                           }));
    }
    std::printf("statistics over %d days of %d calls (%d rows with sound)\n", Days, calls, counted);
    std::printf("  ComputeStatistics               %8.1f ms\n", statsMs);
    std::printf("  sorvactl db list | python3 sum  %8.1f ms  (one python3 for all days)\n", listMs);
    std::printf("  ratio (statistics / list+sum): %.3f  (goal: below 1)\n", statsMs / listMs);
    return 0;
}
