// Caller-ID decoding of a 5-minute call (an 8-bit 8 kHz file as the recorder exports it): a DTMF-dialled
// call, whose decoder reads the whole signalling window, and an FSK caller-ID call, where decoding ends at
// the message. Printed as multiples of real time (goal: at least 500x). The anchor, from the same run, is the
// same decoder fed the same samples from memory, in the same pieces, stopping where the file's decoding stops
// (the end of the signalling window, or the answer once it is final): the ratio is the cost of reading the file.
// Run: bench_callerid_decode [rounds, default 9] [seconds of the call, default 300]

#include "callerid/CallerIdFile.h"
#include "callerid/TCallerIdDecoder.h"
#include "signal/CallerIdSignal.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    const double callSeconds = argc > 2 ? std::max(30, atoi(argv[2])) : 300;

    QTemporaryDir dir;
    struct Case {
        const char* name;
        std::vector<int16_t> samples;
        QString file;
    } cases[] = {
        {"DTMF dialled", CallerIdSignal::Dtmf(QStringLiteral("84957771234"), -6, -50), {}},
        {"FSK Bell 202 MDMF",
         CallerIdSignal::FskMessage(
             CallerIdSignal::Fsk::Bell202, CallerIdSignal::Format::Mdmf,
             {QStringLiteral("4957771234"), QStringLiteral("12150930"), QStringLiteral("PETROV A")}, -6, -50),
         {}},
    };
    std::printf("caller-ID decoding of a %.0f s call, median of %d rounds\n", callSeconds, rounds);
    for (Case& c : cases) {
        const double signalSeconds = double(c.samples.size()) / TCallerIdDecoder::kSampleRate;
        CallerIdSignal::AppendSpeech(c.samples, callSeconds - signalSeconds);
        c.file = dir.filePath(QString::fromLatin1(c.name).replace(u' ', u'_') + QStringLiteral(".wav"));
        if (!CallerIdSignal::WriteWav(c.file, c.samples, true)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(c.file));
            return 1;
        }
        std::vector<double> window, bareTimes;
        QString number;
        for (int r = 0; r < rounds; ++r) {
            TCallerId id;
            QString error;
            const auto t0 = Clock::now();
            if (!CallerIdFile::Decode(c.file, &id, &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
            const auto t1 = Clock::now();
            TCallerIdDecoder bare;
            const size_t limit =
                std::min(c.samples.size(), size_t(CallerIdFile::kSignallingSeconds) * TCallerIdDecoder::kSampleRate);
            for (size_t i = 0; i < limit && !bare.Complete(); i += 4096)
                bare.Feed(c.samples.data() + i, int(std::min<size_t>(4096, limit - i)));
            const auto t2 = Clock::now();
            window.push_back(Seconds(t0, t1));
            bareTimes.push_back(Seconds(t1, t2));
            number = id.number;
        }
        const double w = Median(window), a = Median(bareTimes);
        std::printf("%-18s number %-12s  %8.4f s  %7.0fx real time   (anchor: the decoder alone on the same samples "
                    "%8.4f s, %6.0fx; file / anchor %.2f)\n",
                    c.name, qPrintable(number), w, callSeconds / w, a, callSeconds / a, w / a);
    }
    return 0;
}
