#pragma once
// The player's position arithmetic, apart from any window or device so that a table of cases reaches it: steps
// and jumps in milliseconds of sound, the playhead on the oscillogram and back, speed and volume limits, and
// where the output has got to in the sound when it plays faster or slower than the sound's own rate.
//
// All positions are milliseconds from the start of the record, between 0 and the last millisecond (length - 1).

#include <QString>
#include <QtGlobal>

namespace PlayPosition {

inline constexpr qint64 StepMs = 1000; // the "one second" buttons
inline constexpr qint64 JumpMs = 5000; // the Left and Right keys
inline constexpr double MinSpeed = 0.5;
inline constexpr double MaxSpeed = 2.0;
inline constexpr int MaxVolume = 100; // per cent; 100 plays the samples as they are

// The position `deltaMs` away from `positionMs`, kept inside [0, lastMs].
qint64 Moved(qint64 positionMs, qint64 deltaMs, qint64 lastMs);

// The pixel column of the playhead for a position, on a box `width` pixels wide showing 0..lastMs: 0 for the
// start, width - 1 for the last millisecond.
int PlayheadX(qint64 positionMs, qint64 lastMs, int width);
// The position a click or drag at pixel column x stands for (x outside the box is taken at its edge).
qint64 PositionAtX(int x, qint64 lastMs, int width);

// The speed kept inside [MinSpeed, MaxSpeed]; anything not a number plays at 1.
double ClampSpeed(double speed);
// The volume kept inside [0, MaxVolume].
int ClampVolume(int percent);
// One sample at the volume: scaled and kept inside the 16-bit range.
qint16 Scaled(qint16 sample, int percent);

// The frame of the sound heard after `outputFrames` frames of output, for a run that started at frame
// `runStart` and plays at `speed` (1: one frame of sound for each frame of output).
qint64 SoundFrameAfter(qint64 runStart, qint64 outputFrames, double speed);
// The frames of output that play the sound from `fromFrame` (a fraction allowed) to `endFrame` at `speed`.
qint64 OutputFramesFor(double fromFrame, qint64 endFrame, double speed);

// Resamples by linear interpolation: out[i] is the sound at frame `start + i * speed`, where `in` holds the
// frames from floor(start) on (`inFrames` of them, `channels` interleaved); a frame past the input repeats the
// last one.
void Resample(const qint16* in, qint64 inFrames, int channels, double start, double speed, qint16* out,
              qint64 outFrames);

// "Call 2 of 4" for the second record of a series of four; empty for a series of one.
QString SeriesText(int number, int count);
// "1.5x": a speed as the speed box shows it, in the locale's number format.
QString SpeedText(double speed);

} // namespace PlayPosition
