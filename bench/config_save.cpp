// Saving the configuration when its file is large, against the floor of writing that file once.
//
// A configuration file of N MB (default 15) holds, besides the windows' keys, many sections nobody owns. Fifteen
// windows with the recorder's shape (a dozen sections of sixteen keys each, then their bounds) save into it
// through the configuration store. The anchor, measured in the same run, is one atomic rewrite of the same bytes.
// Printed: the save's time as a multiple of the anchor's (one rewrite per save keeps it near 1, whatever the
// size), and the growth of the peak resident memory during load and save as a multiple of the file's size.
//
//   bench_config_save [--mb N]

#include "config/TRegDisp.h"
#include "config/TRegMaster.h"
#include "platform/files/SafeFile.h"
#include "kernel/TZnIniFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace {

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
    int mb = 15;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--mb")
            mb = QByteArray(argv[++i]).toInt();
    QTemporaryDir dir;
    const QString cfq = dir.filePath(QStringLiteral("Sorva_VX.CFQ"));
    QByteArray text;
    for (int i = 0; text.size() < qint64(mb) * 1024 * 1024; ++i)
        text += "[Foreign " + QByteArray::number(i) + "]\nKey=" + QByteArray(150, char('a' + i % 26)) + "\n";
    QElapsedTimer t;
    t.start();
    if (!TReplaceFile::WriteWhole(cfq, text)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(cfq));
        return 1;
    }
    const double anchor = t.nsecsElapsed() / 1e9;

    std::vector<std::unique_ptr<Window>> windows;
    for (int n = 0; n < 15; ++n)
        windows.push_back(std::make_unique<Window>(n));
    const double before = peakMb();
    t.restart();
    RegMaster().LoadConfig(QStringLiteral("StartUp"), cfq);
    const double load = t.nsecsElapsed() / 1e9;
    t.restart();
    const bool saved = RegMaster().SaveConfig(QStringLiteral("StartUp"), cfq);
    const double save = t.nsecsElapsed() / 1e9;
    const double grown = peakMb() - before;

    std::printf("configuration save, %d MB file, 15 windows\n", mb);
    std::printf("  anchor (one rewrite of the file): %8.3f s\n", anchor);
    std::printf("  load:                             %8.3f s  (%.1f x anchor)\n", load, load / anchor);
    std::printf("  save%s:                          %8.3f s  (%.1f x anchor)\n", saved ? "" : " FAILED", save,
                save / anchor);
    std::printf("  peak memory growth, load + save:  %8.0f MB  (%.1f x the file)\n", grown, grown / mb);
    return saved ? 0 : 1;
}
