/*
 * Routes coding and decoding to libsndfile or to the MP3 codec, by format code when coding and by
 * the wave format's tag when decoding. A Session matters for MP3 only: it lends its kept encoder
 * or decoder, while a null session means a new one for that call.
 */
#include "pack/AcmCodecs.h"

#include "pack/Mp3Codec.h"
#include "pack/SndfileCodec.h"
#include "pack/TVXAcm.h"

namespace AcmCodecs {

Session::Session() = default;
// Defined here because the header only forward-declares the codec classes, and unique_ptr needs
// the complete types to delete them.
Session::~Session() = default;

Mp3Codec::Decoder& Session::Mp3Decoder()
{
    // Created on first use, so a session that only encodes never sets up a decoder.
    if (!mp3Decoder_)
        mp3Decoder_ = std::make_unique<Mp3Codec::Decoder>();
    return *mp3Decoder_;
}

Mp3Codec::Encoder& Session::Mp3Encoder()
{
    if (!mp3Encoder_)
        mp3Encoder_ = std::make_unique<Mp3Codec::Encoder>();
    return *mp3Encoder_;
}

bool Encode(int code, const quint8* pcm, qint64 count, QByteArray& coded, QString* error, Session* session)
{
    const int kbps = code == TVXAcm::CodeMp3High ? 16 : 8;
    switch (code) {
    case TVXAcm::CodeAdpcm:
    // Dividing by 100 gives the format tag: 200 becomes 2 and 4900 becomes 49.
    case TVXAcm::CodeGsm: return SndfileCodec::Encode(code / 100, pcm, count, coded, error);
    case TVXAcm::CodeMp3Low:
    case TVXAcm::CodeMp3High:
        return session ? session->Mp3Encoder().Encode(kbps, pcm, count, coded, error)
                       : Mp3Codec::Encode(kbps, pcm, count, coded, error);
    default:
        if (error)
            *error = QStringLiteral("no codec for format %1").arg(code);
        return false;
    }
}

bool Decode(const TWaveFormat& format, const quint8* coded, qint64 count, qint64 maxSamples, QByteArray& pcm,
            QString* error, Session* session)
{
    const int tag = format.FormatTag();
    // ADPCM must match the whole expected format, GSM its block size and the value at offset 18,
    // MP3 just the tag.
    const bool known = format.Channels() == 1 && format.SamplesPerSec() == 8000
        && ((tag == 2 && format == TVXAcm::FormatOfCode(TVXAcm::CodeAdpcm))
            || (tag == 49 && format.BlockAlign() == 65 && format.Get16(18) == 320) || tag == 85);
    if (!known) {
        if (error)
            *error = QStringLiteral("unsupported coded format (tag %1)").arg(tag);
        return false;
    }
    if (tag == 85)
        return session ? session->Mp3Decoder().Decode(coded, count, maxSamples, pcm, error)
                       : Mp3Codec::Decode(coded, count, maxSamples, pcm, error);
    return SndfileCodec::Decode(tag, coded, count, maxSamples, pcm, error);
}

bool Available(int code)
{
    switch (code) {
    case TVXAcm::CodeAdpcm:
    case TVXAcm::CodeGsm: return SndfileCodec::Available(code / 100);
    case TVXAcm::CodeMp3Low:
    case TVXAcm::CodeMp3High: return Mp3Codec::Available();
    default: return false;
    }
}

} // namespace AcmCodecs
