// What the windowed recorder costs: sixteen live channels from real-time virtual cards, the bar in oscillograph
// mode on a private Xvfb, against the anchor of the same run, the headless recorder on the same cards. Printed
// for each: the CPU share of one core over the measured time and the resident memory at its start and end (a
// flat memory shows as equal figures), then the windowed CPU share as a multiple of the headless one.
//
//   bench_desktop_load [--seconds N]     (default 60)
//
// Needs Xvfb (scripts/setup installs it) and Sorva_VX beside this program. Each recorder runs in a temporary
// application home of its own; both play the same eight speech-like stereo files, looped.

#include "signal/SyntheticSpeech.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sndfile.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int Cards = 8;
constexpr int Rate = 8000;

struct Sample {
    double cpuSeconds = 0;
    double rssMb = 0;
};

// utime + stime and the resident set of a process, from /proc.
Sample Measure(qint64 pid)
{
    Sample s;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 13)
            s.cpuSeconds = double(fields[11].toLongLong() + fields[12].toLongLong()) / double(::sysconf(_SC_CLK_TCK));
    }
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (statm.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> fields = statm.readAll().split(' ');
        if (fields.size() > 1)
            s.rssMb = double(fields[1].toLongLong()) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
    }
    return s;
}

bool WriteCard(const QString& file, quint32 seed)
{
    const qint64 n = qint64(Rate) * 60;
    const QByteArray left = SyntheticSpeech::Make(n, seed);
    const QByteArray right = SyntheticSpeech::Make(n, seed + 100);
    SF_INFO info{};
    info.samplerate = Rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
    SNDFILE* f = sf_open(file.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!f)
        return false;
    QByteArray frames(n * 2, char(128));
    for (qint64 i = 0; i < n; ++i) {
        frames[2 * i] = left[i];
        frames[2 * i + 1] = right[i];
    }
    const bool ok = sf_write_raw(f, frames.constData(), frames.size()) == frames.size();
    sf_close(f);
    return ok;
}

struct Result {
    bool ok = false;
    Sample start, end;
    double seconds = 0;
};

// Runs one recorder for the given time after it says it runs.
Result RunRecorder(const QString& bin, const QString& root, const QString& name, const QStringList& args,
                   const QString& display, int seconds, const QString& cards)
{
    Result r;
    const QString home = root + QLatin1Char('/') + name + QStringLiteral("/home/");
    const QString xdg = root + QLatin1Char('/') + name + QStringLiteral("/xdg/");
    QDir().mkpath(home);
    QDir().mkpath(xdg);
    QFile cfq(home + QStringLiteral("Sorva_VX.CFQ"));
    if (!cfq.open(QIODevice::WriteOnly))
        return r;
    QByteArray text = "[<Sorvane>\\Cfg]\nnChnl=16\n[Cfg.Main]\nformKind=1\nlvlKind=1\n[Cfg.VX]\n";
    for (int k = 0; k < Cards; ++k)
        text +=
            QStringLiteral("DevFile%1=%2/card%1.wav\nDevFileSpeed%1=1\nDevFileLoop%1=1\n").arg(k).arg(cards).toUtf8();
    cfq.write(text);
    cfq.close();

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SORVA_HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), xdg);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QLatin1Char('/') + name);
    if (!display.isEmpty()) {
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    p.setProcessEnvironment(env);
    p.start(bin, args);
    QByteArray out;
    while (!out.contains("running") && p.waitForReadyRead(60000))
        out += p.readAllStandardOutput();
    if (!out.contains("running")) {
        std::fprintf(stderr, "%s did not start: %s\n", qPrintable(name), p.readAllStandardError().constData());
        p.kill();
        p.waitForFinished();
        return r;
    }
    QThread::sleep(2); // channels settle
    r.start = Measure(p.processId());
    QThread::sleep(seconds);
    r.end = Measure(p.processId());
    r.seconds = seconds;
    ::kill(pid_t(p.processId()), SIGTERM);
    p.waitForFinished(30000);
    r.ok = true;
    return r;
}

void Print(const char* name, const Result& r)
{
    std::printf("%-9s cpu %5.2f %% of one core   rss start %6.1f MB  end %6.1f MB\n", name,
                100.0 * (r.end.cpuSeconds - r.start.cpuSeconds) / r.seconds, r.start.rssMb, r.end.rssMb);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int seconds = 60;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--seconds"))
            seconds = std::max(1, args[i + 1].toInt());
    }
    const QString bin = QCoreApplication::applicationDirPath() + QStringLiteral("/Sorva_VX");
    QTemporaryDir root;
    const QString cards = root.path() + QStringLiteral("/cards");
    QDir().mkpath(cards);
    for (int k = 0; k < Cards; ++k) {
        if (!WriteCard(QStringLiteral("%1/card%2.wav").arg(cards).arg(k), quint32(k + 1)))
            return 1;
    }

    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QByteArray number;
    while (!number.contains('\n') && xvfb.waitForReadyRead(10000))
        number += xvfb.readAllStandardOutput();
    if (number.trimmed().isEmpty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    const QString display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());

    std::printf("16 channels from 8 real-time virtual cards, %d s each, bar in oscillograph mode\n", seconds);
    const Result headless = RunRecorder(bin, root.path(), QStringLiteral("headless"), {QStringLiteral("--headless")},
                                        QString(), seconds, cards);
    const Result windowed = RunRecorder(bin, root.path(), QStringLiteral("windowed"), {}, display, seconds, cards);
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    if (!headless.ok || !windowed.ok)
        return 1;
    Print("headless", headless);
    Print("windowed", windowed);
    const double h = headless.end.cpuSeconds - headless.start.cpuSeconds;
    const double w = windowed.end.cpuSeconds - windowed.start.cpuSeconds;
    std::printf("windowed / headless cpu: %.2f\n", h > 0 ? w / h : 0.0);
    return 0;
}
