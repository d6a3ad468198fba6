#pragma once
// Any WAV file libsndfile reads (PCM of any width and rate, float, the codecs it knows; mono or more channels),
// turned into the system's sound: 8000 samples per second, unsigned 8-bit, mono (channels averaged, resampled
// with libsamplerate, rounded to the nearest step).

#include <QByteArray>
#include <QString>

namespace WavImport {

// False with a one-line reason when the file is missing, not a WAV file or cannot be decoded.
bool ReadAs8kMono8(const QString& fileName, QByteArray& samples, QString* error);

} // namespace WavImport
