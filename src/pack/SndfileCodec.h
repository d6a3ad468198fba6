#pragma once
// MS ADPCM and GSM 6.10 through libsndfile: a WAV image in memory is written or read through its virtual I/O and
// the raw coded blocks are taken from or given to its "data" chunk.

#include "pack/TWaveFormat.h"

#include <QByteArray>
#include <QString>

namespace SndfileCodec {

// tag 2 (MS ADPCM) or 49 (GSM 6.10).
bool Encode(int tag, const quint8* pcm, qint64 count, QByteArray& coded, QString* error);
bool Decode(int tag, const quint8* coded, qint64 count, qint64 maxSamples, QByteArray& pcm, QString* error);
bool Available(int tag);
// The format record libsndfile writes for the tag (for checking that it equals ours).
QByteArray FormatRecord(int tag);

} // namespace SndfileCodec
