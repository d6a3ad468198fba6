#pragma once
// MPEG Layer-3 at 8 kHz mono, constant 8 or 16 kbit/s: LAME codes, mpg123 decodes.

#include <QByteArray>
#include <QString>

namespace Mp3Codec {

bool Encode(int kbps, const quint8* pcm, qint64 count, QByteArray& coded, QString* error);
// The decoded samples start with the first sample that was coded: the delays of coder and decoder are dropped.
bool Decode(const quint8* coded, qint64 count, qint64 maxSamples, QByteArray& pcm, QString* error);
bool Available();
// Samples of delay that coder and decoder put in front of the sound together.
int TotalDelay();

} // namespace Mp3Codec
