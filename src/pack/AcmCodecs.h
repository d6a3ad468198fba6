#pragma once
// The sound codecs behind the compression manager wrapper: MS ADPCM and GSM 6.10 through libsndfile (raw blocks
// in and out through its virtual I/O), MPEG Layer-3 through LAME (coding) and mpg123 (decoding), all 8 kHz mono.
// Samples cross as unsigned 8-bit PCM (silence 128). Every function is safe to call from any thread.

#include "pack/TWaveFormat.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace Mp3Codec {
class Decoder;
class Encoder;
} // namespace Mp3Codec

namespace AcmCodecs {

// Codec state kept over a series of independent pieces (the blocks of one recording), so that a codec is set up
// once per series; each piece is still coded and decoded as a whole of its own. Used by one thread at a time.
class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Mp3Codec::Decoder& Mp3Decoder();
    Mp3Codec::Encoder& Mp3Encoder();

private:
    std::unique_ptr<Mp3Codec::Decoder> mp3Decoder_;
    std::unique_ptr<Mp3Codec::Encoder> mp3Encoder_;
};

// Codes PCM into the format of the code (200, 4900, 8500, 8501). False with a reason on failure. With a session
// the encoder kept there is used.
bool Encode(int code, const quint8* pcm, qint64 count, QByteArray& coded, QString* error = nullptr,
            Session* session = nullptr);

// Decodes coded bytes of the format into PCM, aligned with the samples that were coded (no codec delay in
// front). At most maxSamples samples are produced; more fails. False with a reason on failure. With a session
// the decoder kept there is used.
bool Decode(const TWaveFormat& format, const quint8* coded, qint64 count, qint64 maxSamples, QByteArray& pcm,
            QString* error = nullptr, Session* session = nullptr);

// True when the codec of the code can be opened for coding and for decoding here.
bool Available(int code);

// 16-bit sample to unsigned 8-bit, rounded to the nearest step; and back.
inline quint8 To8(qint16 s)
{
    const int v = (int(s) + 32768 + 128) >> 8;
    return quint8(v > 255 ? 255 : v);
}
inline qint16 To16(quint8 b)
{
    return qint16((int(b) - 128) << 8);
}

} // namespace AcmCodecs
