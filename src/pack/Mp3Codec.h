#pragma once
// MPEG Layer-3 at 8 kHz mono, constant 8 or 16 kbit/s: LAME codes, mpg123 decodes.
//
// Every coded piece (a packed block) is a stream of its own that decodes alone. An Encoder or a Decoder is kept
// for a series of such pieces (the blocks of a packing thread, of one recording) so that the libraries are set
// up once per series, not once per piece.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace Mp3Codec {

// One encoder for a series of pieces (the blocks a packing thread codes); used by one thread at a time. Each
// piece becomes a stream of its own that decodes alone to the samples, aligned as from a fresh encoder; the
// encoder is set up once and not again per piece when the pieces are framed by silence (padded blocks are).
class Encoder {
public:
    Encoder();
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // goOn, when set, is asked between pieces of about one second as in the function below.
    bool Encode(int kbps, const quint8* pcm, qint64 count, QByteArray& coded, QString* error,
                const std::function<bool(qint64 done)>& goOn = {});

private:
    struct State;
    std::unique_ptr<State> state_;
};

// One decoder for a series of coded pieces; used by one thread at a time.
class Decoder {
public:
    Decoder();
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Decodes one piece; the samples start with the first sample that was coded (the delays of coder and
    // decoder are dropped). More than maxSamples samples fail.
    bool Decode(const quint8* coded, qint64 count, qint64 maxSamples, QByteArray& pcm, QString* error);

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

// One piece through an encoder of its own.
bool Encode(int kbps, const quint8* pcm, qint64 count, QByteArray& coded, QString* error);
// The same, asking goOn(samples coded so far) between pieces of about one second; false from it ends the coding
// (false, error "stopped") within one piece.
bool Encode(int kbps, const quint8* pcm, qint64 count, QByteArray& coded, QString* error,
            const std::function<bool(qint64 done)>& goOn);
// One piece through a decoder of its own.
bool Decode(const quint8* coded, qint64 count, qint64 maxSamples, QByteArray& pcm, QString* error);
// Whether both libraries can be set up here (found once, then remembered).
bool Available();
// Samples of delay that coder and decoder put in front of the sound together.
int TotalDelay();

// One MPEG audio Layer-3 frame header (MPEG 1, 2 or 2.5): the frame's length in bytes with its padding slot and
// the samples it holds. Zero lengths when the 4 bytes are no Layer-3 frame header (no sync, a reserved field, a
// free-format bitrate).
struct FrameInfo {
    int bytes = 0;
    int samples = 0;
};
FrameInfo FrameHeader(const quint8 header[4]);

} // namespace Mp3Codec
