// The caller-ID lookup of 100 marked rows end to end against unpacking the same rows alone, in the same run.
// The rows are calls packed into four channels' rings with one pack method; a quarter of them start with a
// Bell 202 caller-ID message, a quarter with a V.23 one, a quarter with dialled DTMF digits and a quarter with
// speech only. The lookup is the database window's: each row unpacked into the scratch WAV file, the caller-ID
// server (nuv_o, on a private session bus of this benchmark) asked through the automation link by program
// identifier (Start, Busy until false, Number_Get, a new link per row), and each number found written into the
// row's "TelNo" and posted. The anchor is the same unpacking of the same rows without the lookup. Both are
// measured as wall time and as CPU time (of this process, and for the lookup also of the server, a process of its
// own: on a shared machine the CPU figures are the ones to compare), the best of several rounds taken in turn.
// Goal: lookup <= 1.5x.
// Rows whose number does not come out right are named on stderr.
// Run: bench_callerid_lookup [rounds, default 5] [seconds of a call, default 300] [rows, default 100]
//                            [pack method 0..5, default 0]

#include "browser/NuvTableIo.h"
#include "browser/Tfrm_SvNuv.h"
#include "config/Cfg.h"
#include "db/DbHandshake.h"
#include "db/TPVXDataSource.h"
#include "db/TPVXTable.h"
#include "pack/PackTestUtil.h"
#include "kernel/Journal.h"
#include "kernel/TZnIniFile.h"
#include "signal/CallerIdSignal.h"
#include "signal/RecordingTable.h"
#include "support/DBusSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kChannels = 4;

double SecondsSince(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// CPU seconds of this process.
double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// CPU seconds each server the bus started has used so far (user and system, from /proc/PID/stat).
std::map<qint64, double> ServerSeconds(const DBusSession& bus)
{
    std::map<qint64, double> seconds;
    for (qint64 pid : bus.StartedServers()) {
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = f.readAll();
        // The fields after the command name (which may hold spaces) start after its closing parenthesis.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            seconds[pid] = double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
    }
    return seconds;
}

// CPU seconds the servers used between two readings (a server started meanwhile counts whole).
double ServerSecondsBetween(const std::map<qint64, double>& before, const std::map<qint64, double>& after)
{
    double sum = 0;
    for (const auto& [pid, s] : after) {
        const auto it = before.find(pid);
        sum += s - (it == before.end() ? 0 : it->second);
    }
    return sum;
}

QByteArray EightBit(const std::vector<int16_t>& samples)
{
    QByteArray bytes(qsizetype(samples.size()), '\0');
    for (size_t i = 0; i < samples.size(); ++i)
        bytes[qsizetype(i)] = char(uchar(std::clamp((samples[i] + 128) / 256 + 128, 0, 255)));
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const double callSeconds = argc > 2 ? std::max(25, atoi(argv[2])) : 300;
    const int rows = argc > 3 ? std::max(4, atoi(argv[3])) : 100;
    const int method = argc > 4 ? std::clamp(atoi(argv[4]), 0, 5) : 0;

    // A private application home and session bus, with the caller-ID server registered there.
    QTemporaryDir home;
    const QString root = home.path() + u'/';
    qputenv("SORVA_HOME", root.toUtf8());
    SetJournalFolder(root + QStringLiteral("SJ/"));
    TZnIniFile::DropCache();
    DbHandshake::SetLockFilePath(root + QStringLiteral("handshake.lock"));
    DBusSession bus;
    if (!bus.Started()) {
        std::fprintf(stderr, "no private session bus: %s\n", qPrintable(bus.Error()));
        return 1;
    }
    if (bus.Run(QCoreApplication::applicationDirPath() + QStringLiteral("/nuv_o"), {QStringLiteral("/REGSERVER")})
        != 0) {
        std::fprintf(stderr, "cannot register nuv_o next to this program\n");
        return 1;
    }
    Cfg = TCfg();
    SetRunFolders({});
    EditRunFolders([&](TRunFolders& f) { f.channels = kChannels; });
    EditRunFolders([&](TRunFolders& f) { f.dbDir = root + QStringLiteral("db/"); });
    Cfg.Tmp_Dir = root + QStringLiteral("Tmp/");
    QDir().mkpath(Cfg.Tmp_Dir);
    QDir().mkpath(root + QStringLiteral("buf"));
    // Room for every call of a channel with its blocks' headers, whatever the method (none packs larger than 8-bit).
    const qint64 callRecords = qint64(callSeconds * 8000 * 1.25) / 1024 + 16;
    for (int c = 1; c <= kChannels; ++c) {
        EditRunFolders([&](TRunFolders& f) {
            f.rings[size_t(c)] = root + QStringLiteral("buf/%1.pkc").arg(c, 2, 10, QLatin1Char('0'));
        });
        EditRunFolders([&](TRunFolders& f) {
            f.ringRecords[size_t(c)] = qint32(callRecords * ((rows + kChannels - 1) / kChannels) + 64);
        });
    }

    // The calls and their rows; what the lookup must find in each.
    using CallerIdSignal::Format;
    using CallerIdSignal::Fsk;
    std::vector<TRecordingRow> table;
    std::vector<QString> expected;
    std::vector<qint64> ringPos(kChannels + 1, 0);
    const QDate day(2026, 12, 14);
    std::vector<int16_t> speech; // the rest of every call after its signalling (made once: it takes a while)
    CallerIdSignal::AppendSpeech(speech, callSeconds);
    for (int i = 0; i < rows; ++i) {
        const QString number = QStringLiteral("49577%1").arg(10000 + i);
        std::vector<int16_t> s;
        switch (i % 4) {
        case 0: s = CallerIdSignal::FskMessage(Fsk::Bell202, Format::Mdmf, {number, {}, {}}, -6, -50); break;
        case 1:
            s = CallerIdSignal::FskMessage(Fsk::V23, Format::Sdmf, {number, QStringLiteral("12140900"), {}}, -6, -50);
            break;
        case 2: s = CallerIdSignal::Dtmf(number, -6, -50); break;
        default: break;
        }
        expected.push_back(i % 4 == 3 ? QString() : number);
        const size_t callSamples = size_t(callSeconds * 8000);
        if (s.size() < callSamples)
            s.insert(s.end(), speech.begin(), speech.begin() + qsizetype(callSamples - s.size()));
        const int channel = 1 + i % kChannels;
        const qint64 len =
            PackRecording(EightBit(s), root + QStringLiteral("call.raw"), RunFolders()->rings[size_t(channel)],
                          RunFolders()->ringRecords[size_t(channel)], ringPos[size_t(channel)] * 1024, method);
        if (len <= 0) {
            std::fprintf(stderr, "cannot pack call %d with method %d\n", i, method);
            return 1;
        }
        table.push_back({.channel = channel,
                         .startTime = OleDateAt(day, 9, i / 60, i % 60),
                         .lenTime = callSeconds / 86400,
                         .startPos = ringPos[size_t(channel)],
                         .lenPos = len});
        ringPos[size_t(channel)] += len;
    }
    WriteRecordingTable(RunFolders()->dbDir, QStringLiteral("12.14.26.cds"), table);

    TPVXDataSource ds;
    ds.SetDatabaseName(RunFolders()->dbDir);
    ds.SetTableName(QStringLiteral("12.14.26.cds"));
    ds.Open();
    TExportPlaces places; // main database, ring positions unknown: every row still has its sound
    int unpackFailures = 0;
    const TNuvLookupIo io = NuvTableIo(ds, places, [&unpackFailures] { ++unpackFailures; });
    std::vector<uint32_t> recNos(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i)
        recNos[size_t(i)] = uint32_t(i);

    Tfrm_SvNuv nuv;
    double bestUnpack = 1e300, bestLookup = 1e300, bestUnpackCpu = 1e300, bestLookupCpu = 1e300;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = Clock::now();
        double c0 = ProcessSeconds();
        // The scratch file is deleted after each row, as the lookup does (a file renamed over an existing one
        // may be flushed to disk first, which would slow the anchor alone).
        for (uint32_t recNo : recNos) {
            if (!io.Unpack(recNo, Tfrm_SvNuv::ScratchFile())) {
                TExportRow row;
                {
                    DataLock lock(ds.Mutex());
                    ds.LoadRecord(recNo);
                    row = ReadExportRow(ds.StoredFields());
                }
                const TExportSource source = ExportSourceOf(row, places);
                std::fprintf(
                    stderr, "row %u cannot be unpacked: %s\n", recNo,
                    qPrintable(source.ok ? UnpackToWav(source, Tfrm_SvNuv::ScratchFile()).error : source.error));
                return 1;
            }
            QFile::remove(Tfrm_SvNuv::ScratchFile());
        }
        bestUnpack = std::min(bestUnpack, SecondsSince(t0));
        bestUnpackCpu = std::min(bestUnpackCpu, ProcessSeconds() - c0);

        const std::map<qint64, double> serverBefore = ServerSeconds(bus);
        t0 = Clock::now();
        c0 = ProcessSeconds();
        const TNuvLookupEnd end = nuv.LookupRecords(recNos, io);
        bestLookup = std::min(bestLookup, SecondsSince(t0));
        bestLookupCpu =
            std::min(bestLookupCpu, ProcessSeconds() - c0 + ServerSecondsBetween(serverBefore, ServerSeconds(bus)));
        if (end != TNuvLookupEnd::Done) {
            std::fprintf(stderr, "the lookup did not run through (%s)\n",
                         end == TNuvLookupEnd::NotInstalled ? "server not reached" : "cancelled");
            std::fprintf(stderr, "%s\n", qPrintable(bus.LogText()));
            return 1;
        }
    }

    // The numbers the lookup wrote (a row without signalling keeps its empty "TelNo").
    int right = 0;
    for (int i = 0; i < rows; ++i) {
        DataLock lock(ds.Mutex());
        ds.LoadRecord(uint32_t(i));
        const QString telNo = ds.StoredFields().FieldByName(QStringLiteral("TelNo"))->DisplayText();
        if (telNo == expected[size_t(i)])
            ++right;
        else
            std::fprintf(stderr, "row %d: \"%s\" instead of \"%s\"\n", i, qPrintable(telNo),
                         qPrintable(expected[size_t(i)]));
    }
    std::printf("caller-ID lookup of %d rows of %.0f s, pack method %d, best of %d rounds\n", rows, callSeconds, method,
                rounds);
    std::printf("                     wall time                 CPU time (this process + the server)\n");
    std::printf("  unpack alone      %8.1f ms (%6.2f a row)  %8.1f ms (%6.2f a row)\n", bestUnpack * 1e3,
                bestUnpack * 1e3 / rows, bestUnpackCpu * 1e3, bestUnpackCpu * 1e3 / rows);
    std::printf("  lookup end to end %8.1f ms (%6.2f a row)  %8.1f ms (%6.2f a row)\n", bestLookup * 1e3,
                bestLookup * 1e3 / rows, bestLookupCpu * 1e3, bestLookupCpu * 1e3 / rows);
    std::printf("  ratio wall %.2fx, CPU %.2fx (goal <= 1.5x)\n", bestLookup / bestUnpack,
                bestLookupCpu / bestUnpackCpu);
    // The lossy methods (the image method, MPEG Layer-3 at 8 kbit/s) may not keep FSK signalling readable: the
    // count says what survived the method; it is not the lookup's fault.
    std::printf("  right numbers %d of %d; unpack failures %d\n", right, rows, unpackFailures);
    return unpackFailures == 0 ? 0 : 1;
}
