#pragma once
// Caller-ID signalling made by spandsp's own generators, for tests and benchmarks: DTMF digit strings and FSK
// caller-ID messages (Bell 202 or V.23, single or multiple data message format) at a chosen level, with line
// noise, followed by speech-like sound. Samples are 16-bit at 8000/s.

#include <QString>
#include <cstdint>
#include <vector>

namespace CallerIdSignal {

enum class Fsk { Bell202, V23 };
enum class Format { Sdmf, Mdmf };

struct Message {
    QString number;
    QString dateTime; // eight digits MMDDHHMM
    QString name; // multiple data message format only
};

// The generator's own level is scaled by gainDb; noiseDbm0 adds white line noise (no noise below -90).
std::vector<int16_t> Dtmf(const QString& digits, double gainDb, double noiseDbm0);
std::vector<int16_t> FskMessage(Fsk standard, Format format, const Message& message, double gainDb, double noiseDbm0);

// Appends seconds of speech-like sound (the tail of a recording after the signalling).
void AppendSpeech(std::vector<int16_t>& samples, double seconds, quint32 seed = 1);

// Writes 8000/s mono WAV: 8-bit unsigned (as the recorder's files) or 16-bit. False when it cannot.
bool WriteWav(const QString& fileName, const std::vector<int16_t>& samples, bool eightBit);

} // namespace CallerIdSignal
