/*
 * Makes a repeatable speech-like signal and measures how closely a processed copy follows a
 * reference. Make alternates bursts and pauses until the asked length is filled, sending pulses
 * and noise through three Resonator filters that are new for each burst. All its random values
 * come from one generator in a fixed order, so adding, removing or moving a draw changes the bytes
 * that follow for the same seed. SegmentalSnr works on any two buffers of this sample format.
 */
#include "signal/SyntheticSpeech.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// A two-pole resonator at frequency f (Hz) with bandwidth b (Hz) at 8 kHz.
struct Resonator {
    double a1 = 0, a2 = 0, g = 0, y1 = 0, y2 = 0;
    Resonator(double f, double b)
    {
        // The pole radius stays below 1 for a positive bandwidth, so the ringing dies away: 90 Hz
        // gives about 0.965. A wider band gives a smaller radius and a faster decay.
        const double r = std::exp(-M_PI * b / 8000.0);
        a1 = 2 * r * std::cos(2 * M_PI * f / 8000.0);
        a2 = -r * r;
        g = 1 - r;
    }
    double Step(double x)
    {
        const double y = g * x + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
};

} // namespace

namespace SyntheticSpeech {

QByteArray Make(qint64 samples, quint32 seed)
{
    // 128 is the zero level of unsigned 8-bit sound; a negative count gives an empty array.
    QByteArray out(qsizetype(std::max<qint64>(0, samples)), char(128));
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    std::normal_distribution<double> noise(0.0, 1.0);
    qint64 i = 0;
    while (i < samples) {
        // A burst of 150..600 ms speech, then a pause of 50..400 ms.
        const qint64 burst = qint64(1200 + uni(rng) * 3600);
        const qint64 pause = qint64(400 + uni(rng) * 2800);
        const double pitch = 90 + uni(rng) * 160;
        Resonator f1(300 + uni(rng) * 500, 90), f2(900 + uni(rng) * 1300, 120), f3(2300 + uni(rng) * 900, 180);
        const double level = 25 + uni(rng) * 60;
        double phase = 0;
        for (qint64 k = 0; k < burst && i < samples; ++k, ++i) {
            // The phase counts pitch periods: at 100 Hz it grows by 0.0125 a sample, which makes
            // one pulse every 80 samples.
            phase += pitch / 8000.0;
            double pulse = 0;
            if (phase >= 1) {
                phase -= 1;
                pulse = 1;
            }
            const double excite = pulse * 30 + noise(rng) * 0.4;
            const double voiced = f1.Step(excite) * 1.0 + f2.Step(excite) * 0.6 + f3.Step(excite) * 0.3;
            // Half a sine wave: zero at the start, full in the middle and falling back towards
            // zero, so a whole burst has no hard edges.
            const double env = std::sin(M_PI * double(k) / double(burst));
            const double v = 128 + level * env * voiced / 4 + noise(rng) * 0.7;
            out[qsizetype(i)] = char(std::clamp(int(std::lround(v)), 0, 255));
        }
        for (qint64 k = 0; k < pause && i < samples; ++k, ++i)
            out[qsizetype(i)] = char(std::clamp(int(std::lround(128 + noise(rng) * 0.7)), 0, 255));
    }
    return out;
}

// Averages the dB values of the frames, not their energies, so loud frames do not outweigh quiet
// ones. Samples 20 off the midpoint with an error of 2 give 64000 / 640, that is 20 dB. A tail
// shorter than a frame is ignored, and the result is 0 when no frame counted.
double SegmentalSnr(const QByteArray& reference, const QByteArray& test)
{
    const qsizetype n = std::min(reference.size(), test.size());
    double sum = 0;
    int frames = 0;
    for (qsizetype at = 0; at + 160 <= n; at += 160) {
        double sig = 0, err = 0;
        for (qsizetype k = at; k < at + 160; ++k) {
            const double r = double(quint8(reference[k])) - 128;
            const double t = double(quint8(test[k])) - 128;
            sig += r * r;
            err += (r - t) * (r - t);
        }
        if (sig < 160 * 4.0) // near silence: not a speech frame
            continue;
        // Equal frames have no error to divide by, so they get the upper limit directly.
        const double snr = err <= 0 ? 35 : std::clamp(10 * std::log10(sig / err), -10.0, 35.0);
        sum += snr;
        ++frames;
    }
    return frames ? sum / frames : 0;
}

} // namespace SyntheticSpeech
