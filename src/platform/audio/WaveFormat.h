#pragma once
// The PCM format of a wave-input card and the result codes of opening one.

#include <QString>
#include <QtGlobal>

// Interleaved PCM: 8-bit unsigned or 16-bit signed little-endian samples, left first.
struct TWaveFormat {
    int channels = 2;
    quint32 sampleRate = 8000;
    int bitsPerSample = 8;

    int BlockAlign() const { return bitsPerSample * channels / 8; }
    quint32 AvgBytesPerSec() const { return quint32(BlockAlign()) * sampleRate; }
    // Bytes of a quarter of a second, rounded down to a multiple of 4.
    int QuarterSecondBytes() const { return int((AvgBytesPerSec() / 4) / 4 * 4); }
};

// Result codes of a card's start: 0 is success; the values follow the wave-input interface the recorder's
// configuration and journal texts were written for.
enum TWaveResult : int {
    WaveOk = 0,
    WaveErrGeneral = 1, // the device failed
    WaveErrBadDevice = 2, // no such device (or no such file for a virtual card)
    WaveErrAllocated = 4, // the device is busy
    WaveErrNoMemory = 7,
    WaveErrBadFormat = 32, // the device or file cannot give this format
};

// A short English text for a result code ("no such device").
QString WaveResultText(int code);
