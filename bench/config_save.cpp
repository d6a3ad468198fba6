// Saving the configuration when its file is large, against the floor of writing that file once.
//
// A configuration file of N MB (default 15) holds, besides the windows' keys, many sections nobody owns. Fifteen
// windows with the recorder's shape (a dozen sections of sixteen keys each, then their bounds) save into it
// through the configuration store. The anchor, measured in the same run, is one atomic rewrite of the same bytes.
// Printed: the load's and the save's time as multiples of the anchor's (goal: under 3), and the growth of the
// peak resident memory during the first load and save as a multiple of the file's size. Each round starts from
// the same file; the medians of the rounds count (the machine may be shared, and one rewrite swings with it). The heap keeps freed memory for
// reuse, as in the recorder (src/platform/memory/ProcessMemory.h).
//
//   bench_config_save [--mb N] [--rounds R]

#include "config/TRegDisp.h"
#include "config/TRegMaster.h"
#include "platform/files/SafeFile.h"
#include "kernel/IniDocument.h"
#include "kernel/TZnIniFile.h"
#include "platform/memory/ProcessMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double peakMb()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// A window writing a dozen per-channel sections, as the sound card settings and the settings record do.
struct Window {
    explicit Window(int n)
    {
        owner.setObjectName(QStringLiteral("frm_Bench%1").arg(n));
        auto* disp = new TRegDisp(&owner);
        disp->SaveSize = disp->SavePos = true;
        disp->OnCfgLoad = [](TRegDisp*) {};
        disp->OnCfgSave = [n](TRegDisp* s) {
            for (int sec = 0; sec < 12; ++sec) {
                TZnIniFile::KeyValues values;
                for (int ch = 1; ch <= 16; ++ch)
                    values.append({QString::number(ch), QString::number(n * 1000 + sec * 16 + ch)});
                s->Ini()->WriteStrings(QStringLiteral("Cfg.Bench%1.%2").arg(n).arg(sec), values);
            }
        };
    }
    QObject owner;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    KeepFreedMemoryForReuse(); // as the recorder does at its start: its loads and saves run under this heap
    int mb = 15;
    int rounds = 9;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--mb")
            mb = QByteArray(argv[++i]).toInt();
        else if (QByteArray(argv[i]) == "--rounds")
            rounds = std::max(1, QByteArray(argv[++i]).toInt());
    }
    QTemporaryDir dir;
    const QString cfq = dir.filePath(QStringLiteral("Sorva_VX.CFQ"));
    QByteArray text;
    for (int i = 0; text.size() < qint64(mb) * 1024 * 1024; ++i)
        text += "[Foreign " + QByteArray::number(i) + "]\nKey=" + QByteArray(150, char('a' + i % 26)) + "\n";
    std::vector<std::unique_ptr<Window>> windows;
    for (int n = 0; n < 15; ++n)
        windows.push_back(std::make_unique<Window>(n));
    // Rounds in turns; each starts from the same file (the anchor's rewrite puts it back); the medians count.
    std::vector<double> anchors, loads, saves, reads, parses, serializes;
    double grown = 0;
    bool saved = true;
    QElapsedTimer t;
    for (int round = 0; round < rounds; ++round) {
        t.start();
        if (!TReplaceFile::WriteWhole(cfq, text)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(cfq));
            return 1;
        }
        anchors.push_back(t.nsecsElapsed() / 1e9);
        TZnIniFile::DropCache();
        const double before = peakMb();
        t.restart();
        RegMaster().LoadConfig(QStringLiteral("StartUp"), cfq);
        loads.push_back(t.nsecsElapsed() / 1e9);
        t.restart();
        saved = RegMaster().SaveConfig(QStringLiteral("StartUp"), cfq) && saved;
        saves.push_back(t.nsecsElapsed() / 1e9);
        if (round == 0)
            grown = peakMb() - before;
        // Where the time goes: the parts of a load and a save on their own.
        QByteArray bytes;
        t.restart();
        ReadRegularFile(cfq, &bytes);
        reads.push_back(t.nsecsElapsed() / 1e9);
        t.restart();
        const IniDocument doc = IniDocument::Parse(bytes);
        doc.HasSection(QStringLiteral("Foreign 1"));
        parses.push_back(t.nsecsElapsed() / 1e9);
        t.restart();
        const QByteArray back = doc.Serialize();
        serializes.push_back(t.nsecsElapsed() / 1e9);
    }
    const double anchor = median(anchors), load = median(loads), save = median(saves), read = median(reads),
                 parse = median(parses), serialize = median(serializes);

    std::printf("configuration save, %d MB file, 15 windows, medians of %d rounds\n", mb, rounds);
    std::printf("  anchor (one rewrite of the file): %8.3f s\n", anchor);
    std::printf("  load:                             %8.3f s  (%.1f x anchor)\n", load, load / anchor);
    std::printf("  save%s:                          %8.3f s  (%.1f x anchor)\n", saved ? "" : " FAILED", save,
                save / anchor);
    std::printf("  peak memory growth, load + save:  %8.0f MB  (%.1f x the file)\n", grown, grown / mb);
    std::printf("  parts: read %.3f s, parse and index %.3f s, serialize %.3f s\n", read, parse, serialize);
    return saved ? 0 : 1;
}
