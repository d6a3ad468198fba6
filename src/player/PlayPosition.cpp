/*
 * Stateless arithmetic that converts between sound positions, pixel columns and output frames, and
 * scales or resamples 16-bit samples. Out-of-range input is clamped or given a neutral result, so
 * callers can pass raw values.
 */
#include "player/PlayPosition.h"

#include "i18n/NumberLocale.h"
#include "i18n/TDict.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace PlayPosition {

qint64 Moved(qint64 positionMs, qint64 deltaMs, qint64 lastMs)
{
    // A negative lastMs counts as 0, since clamp needs its upper bound not below the lower.
    return std::clamp<qint64>(positionMs + deltaMs, 0, std::max<qint64>(0, lastMs));
}

int PlayheadX(qint64 positionMs, qint64 lastMs, int width)
{
    // Keeps the divisions here and in PositionAtX from dividing by zero.
    if (width <= 1 || lastMs <= 0)
        return 0;
    const qint64 at = std::clamp<qint64>(positionMs, 0, lastMs);
    // With width 101 and lastMs 1000, position 500 gives column 50, and PositionAtX turns column
    // 50 back into 500.
    return int(std::llround(double(at) * double(width - 1) / double(lastMs)));
}

qint64 PositionAtX(int x, qint64 lastMs, int width)
{
    if (width <= 1 || lastMs <= 0)
        return 0;
    const int column = std::clamp(x, 0, width - 1);
    return std::llround(double(column) * double(lastMs) / double(width - 1));
}

double ClampSpeed(double speed)
{
    // NaN would pass through clamp unchanged, as every comparison with it is false. Infinity
    // becomes 1 too.
    if (!std::isfinite(speed))
        return 1.0;
    return std::clamp(speed, MinSpeed, MaxSpeed);
}

int ClampVolume(int percent)
{
    return std::clamp(percent, 0, MaxVolume);
}

qint16 Scaled(qint16 sample, int percent)
{
    // Multiplied first to keep precision; the division drops the fraction toward zero, so 1001 at
    // 50 gives 500.
    const int v = int(sample) * ClampVolume(percent) / MaxVolume;
    return qint16(std::clamp(v, -32768, 32767));
}

qint64 SoundFrameAfter(qint64 runStart, qint64 outputFrames, double speed)
{
    // The sound frame is the first not yet heard: a run at 0.5x has heard frame 0 after one frame of output.
    return runStart + qint64(std::ceil(double(outputFrames) * speed - 1e-9));
}

qint64 OutputFramesFor(double fromFrame, qint64 endFrame, double speed)
{
    if (double(endFrame) <= fromFrame || speed <= 0)
        return 0;
    // Rounded up so that the end is reached: 3 frames at speed 2 need 2 output frames. The 1e-9
    // stops a rounding error from adding a frame to a whole quotient.
    return qint64(std::ceil((double(endFrame) - fromFrame) / speed - 1e-9));
}

void Resample(const qint16* in, qint64 inFrames, int channels, double start, double speed, qint16* out,
              qint64 outFrames)
{
    if (inFrames <= 0 || channels <= 0)
        return;
    const double base = std::floor(start);
    for (qint64 i = 0; i < outFrames; ++i) {
        // Relative to in[0], which holds frame floor(start). With start 10.5 and speed 2, at is
        // 0.5 and then 2.5, so the first output lies midway between in[0] and in[1].
        const double at = start - base + double(i) * speed;
        const qint64 left = std::min<qint64>(qint64(at), inFrames - 1);
        const qint64 right = std::min<qint64>(left + 1, inFrames - 1);
        const double t = std::clamp(at - double(left), 0.0, 1.0);
        for (int c = 0; c < channels; ++c) {
            const double a = in[left * channels + c];
            const double b = in[right * channels + c];
            out[i * channels + c] = qint16(std::lround(a + (b - a) * t));
        }
    }
}

QString SeriesText(int number, int count)
{
    if (count <= 1)
        return QString();
    return Dict()
        .Translate(QStringLiteral("Call %1 of %2"))
        .arg(NumberLocale().toString(number), NumberLocale().toString(count));
}

QString SpeedText(double speed)
{
    return NumberLocale().toString(ClampSpeed(speed), 'g', 3) + QStringLiteral("x");
}

} // namespace PlayPosition
