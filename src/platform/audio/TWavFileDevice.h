#pragma once
// A virtual card: a sound file played as the card's stereo line. The file's first channel is the left input
// (the odd recording channel), its second channel the right input (the even one); a mono file feeds both.
// Any file libsndfile reads is converted to the card's format (rate, 8 or 16 bits).
//
// Real-time mode delivers a block every quarter second of wall-clock time. Fast mode delivers the blocks one
// after the other as fast as the event loop runs them (one on the loop's first turn, then more per turn, up to
// a few dozen), and drives the card slot's time in the clock with its sample clock, starting at the wall-clock
// moment the card opens. At the end of the file the card starts again from the beginning when it loops;
// otherwise it delivers the last, shorter block and ends.
//
// A file can hold long silence cheaply as holes: a 16-bit WAV file at the card's rate whose silent stretches
// were never written (a sparse file: the holes read as zeros, which is digital silence at 16 bits).
// In fast mode the card plays the first SilenceKeptSeconds of a hole block by block, longer than any off-delay,
// so every channel has switched off, and then moves its clock over the rest of the hole in whole blocks without
// handing them on: the blocks after the hole come at the same stream time and frame position as when the hole
// is played sample by sample. Real-time mode, other shapes of file and files without holes play every sample.
//
// An open file stays readable after its name is removed or another file is put in its place, so such a card
// would play on (or loop) from a file nobody can see. The card looks at the path once a second of wall-clock
// time while it plays, and at the file's end: a name that is gone or names another file ends the card at once
// as a lost line (SoundEnded false), with the reason.

#include "platform/audio/TWaveDevice.h"

#include <QElapsedTimer>
#include <QTimer>

#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

class TClock;
typedef struct sf_private_tag SNDFILE;
typedef struct SRC_STATE_tag SRC_STATE;

struct TVirtualCard {
    QString file; // the sound file; empty = no virtual card
    bool realTime = true; // true: paced by the wall clock; false: as fast as possible
    bool loop = false; // start again at the end of the file
};

class TWavFileDevice : public TWaveDevice {
    Q_OBJECT
public:
    // source is the card slot whose time the card drives in fast mode.
    // Seconds of a hole played block by block before fast mode jumps over the rest (off-delays are at most 60 s).
    static constexpr int SilenceKeptSeconds = 64;

    TWavFileDevice(const TVirtualCard& vcard, int source, TClock* clock = nullptr, QObject* parent = nullptr);
    ~TWavFileDevice() override;

    int Open(const TWaveFormat& format, int blockBytes) override;
    QByteArray Close() override;
    bool IsOpen() const override { return file_ != nullptr; }
    QString Description() const override;

private:
    void Begin();
    void Step();
    void DeliverDue();
    // Fills out with up to frames frames in the card's format; fewer only at the end of a file without loop.
    int Produce(char* out, int frames);
    int ReadStereo(float* out, int frames); // file frames as left/right floats, looping when asked
    int ProduceFloat(float* out, int frames); // the same at the card's rate
    bool DeliverBlock(); // false when the card has ended
    // In fast mode, at a block boundary inside a hole of the file after SilenceKeptSeconds of it: moves the
    // file and the clock over the rest of the hole in whole blocks.
    void JumpOverSilence();
    // Why the file at the path is no longer the one being read (removed, replaced); empty while it is.
    QString GoneText() const;

    TVirtualCard vcard_;
    int source_;
    TClock* clock_;
    TWaveFormat format_;
    int blockBytes_ = 0;
    int blockFrames_ = 0;
    SNDFILE* file_ = nullptr;
    int fileChannels_ = 0;
    int fileRate_ = 0;
    bool raw_ = false; // the file's bytes are already the card's frames
    SRC_STATE* resampler_ = nullptr;
    bool inputEnded_ = false;
    std::vector<float> fileFrames_; // interleaved file frames as read
    std::vector<float> input_; // left/right at the file's rate, waiting for the resampler
    long inputFrames_ = 0;
    long inputUsed_ = 0;
    std::vector<float> output_; // left/right at the card's rate
    QByteArray block_;
    QByteArray rawAhead_; // bytes read ahead from the file (raw files only)
    qint64 rawUsed_ = 0;
    qint64 rawFilled_ = 0;
    qint64 framesDelivered_ = 0;
    int fastBatch_ = 1; // blocks the next turn of fast mode hands on
    qint64 startMs_ = 0;
    bool ended_ = false;
    QTimer pace_;
    QElapsedTimer elapsed_;
    quint64 generation_ = 0;
    dev_t fileDev_ = 0; // the file being read
    ino_t fileIno_ = 0;
    QElapsedTimer looked_; // since the path was last looked at
    int fd_ = -1; // the descriptor the file is read through (holes are looked up on it), -1 when none
    qint64 frames_ = 0; // the file's frames
    qint64 fileFrameBytes_ = 0; // bytes of a file frame, where holes are looked up
    qint64 silentFrames_ = 0; // frames of a hole handed on since the last block of written sound
};

// The sound file's channels, rate and length, or an error text; used by tools that list virtual cards.
struct TSoundFileInfo {
    bool ok = false;
    int channels = 0;
    int sampleRate = 0;
    qint64 frames = 0;
    QString error;
};
TSoundFileInfo SoundFileInfo(const QString& file);

// Opens a sound file for reading with libsndfile, only when it is a regular file (opened without blocking: a
// FIFO would hold the caller). Null with *error, when given, saying why; *opened, when given, gets the opened
// file's status; *descriptor, when given, the descriptor the library reads (it stays the library's).
struct sf_private_tag;
struct SF_INFO;
sf_private_tag* OpenSoundFile(const QString& file, SF_INFO* info, QString* error = nullptr,
                              struct stat* opened = nullptr, int* descriptor = nullptr);
