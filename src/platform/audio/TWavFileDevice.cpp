#include "platform/audio/TWavFileDevice.h"

#include "platform/ErrnoText.h"
#include "platform/clock/TClock.h"
#include "platform/files/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int InputChunkFrames = 4096;
constexpr int PaceIntervalMs = 50;
// Fast mode hands on at most this many blocks per turn of the event loop (8 s of sound at quarter-second
// blocks): few enough that the other cards and the rest of the loop keep their turns, many enough that the
// loop's own cost per turn does not outweigh the blocks'. The first turn after opening hands on one block and
// every further turn twice as many as the one before, up to this: channels started one after the other while
// the loop turns in between (the settings window dispatches pending events between two starts) miss no more
// sound than with one block per turn.
constexpr int FastBlocksPerTurn = 32;
// How often the path of the file being read is looked at.
constexpr qint64 LookEveryMs = 1000;

// A null file gives the library's error of the last failed open, when there is no handle to ask.
QString SndfileError(SNDFILE* file)
{
    return QString::fromUtf8(sf_strerror(file));
}

} // namespace

SNDFILE* OpenSoundFile(const QString& file, SF_INFO* info, QString* error, struct stat* opened, int* descriptor)
{
    const int fd = OpenRegularFile(file, O_RDONLY, error);
    if (descriptor)
        *descriptor = fd;
    if (fd < 0)
        return nullptr;
    if (opened && ::fstat(fd, opened) != 0)
        *opened = {};
    SNDFILE* sf = sf_open_fd(fd, SFM_READ, info, SF_TRUE); // closes the descriptor with the file
    if (!sf && error) // the descriptor is closed by the library then too
        *error = SndfileError(nullptr);
    return sf;
}

TWavFileDevice::TWavFileDevice(const TVirtualCard& vcard, int source, TClock* clock, QObject* parent)
    : TWaveDevice(parent)
    , vcard_(vcard)
    , source_(source)
    , clock_(clock ? clock : &TClock::Instance())
{
    pace_.setTimerType(Qt::PreciseTimer);
    connect(&pace_, &QTimer::timeout, this, &TWavFileDevice::DeliverDue);
}

TWavFileDevice::~TWavFileDevice()
{
    TWavFileDevice::Close(); // this class's own: a derived part is gone by now
}

QString TWavFileDevice::Description() const
{
    return QStringLiteral("virtual card \"%1\"").arg(vcard_.file);
}

int TWavFileDevice::Open(const TWaveFormat& format, int blockBytes)
{
    Close();
    format_ = format;
    const int frameBytes = format.BlockAlign();
    if (format.channels != 2 || (format.bitsPerSample != 8 && format.bitsPerSample != 16) || frameBytes <= 0
        || blockBytes < frameBytes || format.sampleRate == 0) {
        SetErrorText(QStringLiteral("%1: unsupported capture format").arg(Description()));
        return WaveErrBadFormat;
    }
    if (vcard_.file.isEmpty() || !QFileInfo(vcard_.file).isFile()) {
        const QString odd = vcard_.file.isEmpty() ? QString() : OddFileText(vcard_.file);
        SetErrorText(QStringLiteral("%1: %2").arg(Description(),
                                                  odd.isEmpty() ? QStringLiteral("the file does not exist") : odd));
        return WaveErrBadDevice;
    }
    SF_INFO info{};
    struct stat opened {};
    int fd = -1;
    SNDFILE* file = OpenSoundFile(vcard_.file, &info, nullptr, &opened, &fd);
    if (!file) {
        SetErrorText(QStringLiteral("%1: cannot read the file (%2)").arg(Description(), SndfileError(nullptr)));
        return WaveErrBadFormat;
    }
    fileDev_ = opened.st_dev;
    fileIno_ = opened.st_ino;
    if (info.channels < 1 || info.samplerate <= 0 || info.frames <= 0) {
        SetErrorText(QStringLiteral("%1: the file holds no sound").arg(Description()));
        sf_close(file);
        return WaveErrBadFormat;
    }
    fileChannels_ = info.channels;
    fileRate_ = info.samplerate;
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    const bool wav = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV;
    const bool sameShape = wav && info.channels == 2 && quint32(info.samplerate) == format.sampleRate;
    raw_ = sameShape
        && ((subtype == SF_FORMAT_PCM_U8 && format.bitsPerSample == 8)
            || (subtype == SF_FORMAT_PCM_16 && format.bitsPerSample == 16 && Q_BYTE_ORDER == Q_LITTLE_ENDIAN));
    if (!raw_ && quint32(fileRate_) != format.sampleRate) {
        int err = 0;
        resampler_ = src_new(SRC_SINC_FASTEST, 2, &err);
        if (!resampler_) {
            SetErrorText(QStringLiteral("%1: cannot convert the sample rate (%2)")
                             .arg(Description(), QString::fromUtf8(src_strerror(err))));
            sf_close(file);
            return WaveErrNoMemory;
        }
    }
    file_ = file;
    frames_ = info.frames;
    // Only where a hole reads as silence (16-bit samples), frame by frame at the card's rate, in fast mode.
    fileFrameBytes_ = 2 * qint64(fileChannels_);
    fd_ = subtype == SF_FORMAT_PCM_16 && wav && !resampler_ && !vcard_.realTime ? fd : -1;
    silentFrames_ = 0;
    blockBytes_ = blockBytes / frameBytes * frameBytes;
    blockFrames_ = blockBytes_ / frameBytes;
    block_ = QByteArray(blockBytes_, '\0');
    rawAhead_ = QByteArray(raw_ ? 64 * 1024 / frameBytes * frameBytes : 0, '\0');
    rawUsed_ = rawFilled_ = 0;
    fileFrames_.assign(size_t(InputChunkFrames) * size_t(fileChannels_), 0.0f);
    input_.assign(size_t(InputChunkFrames) * 2, 0.0f);
    output_.assign(size_t(blockFrames_) * 2, 0.0f);
    inputFrames_ = inputUsed_ = 0;
    inputEnded_ = false;
    framesDelivered_ = 0;
    fastBatch_ = 1;
    ended_ = false;
    SetSoundEnded(false);
    looked_.start();
    const quint64 generation = ++generation_;
    startMs_ = clock_->WallMs();
    if (!vcard_.realTime)
        clock_->AttachStream(source_, startMs_);
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == generation_ && file_)
                Begin();
        },
        Qt::QueuedConnection);
    return WaveOk;
}

QByteArray TWavFileDevice::Close()
{
    // The slot's time stays where the last block left it: the owner still closes records in that time and
    // then hands the slot back to the wall clock.
    if (!file_)
        return {};
    ++generation_;
    pace_.stop();
    sf_close(file_);
    file_ = nullptr;
    fd_ = -1;
    if (resampler_) {
        src_delete(resampler_);
        resampler_ = nullptr;
    }
    return {};
}

void TWavFileDevice::Begin()
{
    const quint64 generation = generation_;
    Q_EMIT Opened();
    // A handler of Opened may have closed or reopened the device; a new opening has queued its own
    // Begin.
    if (generation != generation_ || !file_)
        return;
    if (vcard_.realTime) {
        // Counted from here, so the time between Open and this turn makes no block due.
        elapsed_.start();
        pace_.start(PaceIntervalMs);
    } else {
        Step();
    }
}

void TWavFileDevice::Step()
{
    const quint64 generation = generation_;
    for (int i = 0; i < fastBatch_; ++i) {
        if (!DeliverBlock() || generation != generation_ || !file_)
            return;
    }
    fastBatch_ = std::min(2 * fastBatch_, FastBlocksPerTurn);
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == generation_ && file_)
                Step();
        },
        Qt::QueuedConnection);
}

void TWavFileDevice::DeliverDue()
{
    const quint64 generation = generation_;
    // The frames a real card would have captured by now. At 8000 Hz with blocks of 2000 frames,
    // 550 ms gives 4400: two blocks are due, the third at 750 ms. After a stall of the event loop
    // the missed blocks follow in one go.
    const qint64 due = elapsed_.elapsed() * qint64(format_.sampleRate) / 1000;
    while (generation == generation_ && file_ && framesDelivered_ + blockFrames_ <= due) {
        if (!DeliverBlock())
            return;
    }
}

QString TWavFileDevice::GoneText() const
{
    struct stat now {};
    if (::stat(QFile::encodeName(vcard_.file).constData(), &now) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return QStringLiteral("%1: the file was removed while it was read").arg(Description());
        return QStringLiteral("%1: the file can no longer be reached (%2)").arg(Description(), ErrnoText(error));
    }
    // An inode of 0: the opened file's could not be read, so only its name is watched.
    if (fileIno_ != 0 && (now.st_dev != fileDev_ || now.st_ino != fileIno_))
        return QStringLiteral("%1: another file was put in its place while it was read").arg(Description());
    return {};
}

bool TWavFileDevice::DeliverBlock()
{
    const quint64 generation = generation_;
    if (looked_.elapsed() >= LookEveryMs) {
        looked_.start();
        const QString gone = GoneText();
        if (!gone.isEmpty()) {
            ended_ = true;
            pace_.stop();
            SetErrorText(gone);
            Q_EMIT Ended(gone);
            return false;
        }
    }
    if (fd_ >= 0)
        JumpOverSilence();
    const int frames = Produce(block_.data(), blockFrames_);
    if (frames > 0) {
        framesDelivered_ += frames;
        if (!vcard_.realTime)
            clock_->AdvanceStream(source_, startMs_ + framesDelivered_ * 1000 / qint64(format_.sampleRate));
        if (generation != generation_ || !file_)
            return false;
        if (frames == blockFrames_)
            Q_EMIT BlockReady(block_);
        else
            Q_EMIT BlockReady(block_.left(qsizetype(frames) * format_.BlockAlign()));
        if (generation != generation_ || !file_)
            return false;
    }
    if (frames < blockFrames_) {
        ended_ = true;
        pace_.stop();
        // The end of a file whose name still names it is the end of its sound; otherwise the line was lost.
        const QString gone = ErrorText().isEmpty() ? GoneText() : QString();
        SetSoundEnded(ErrorText().isEmpty() && gone.isEmpty());
        if (!gone.isEmpty())
            SetErrorText(gone);
        const QString reason =
            ErrorText().isEmpty() ? QStringLiteral("%1: end of file").arg(Description()) : ErrorText();
        Q_EMIT Ended(reason);
        return false;
    }
    return true;
}

void TWavFileDevice::JumpOverSilence()
{
    const qint64 frameBytes = fileFrameBytes_;
    const qint64 ahead = raw_ ? rawFilled_ - rawUsed_ : 0; // read from the file, not handed on yet
    const off_t read = ::lseek(fd_, 0, SEEK_CUR);
    const sf_count_t readFrame = sf_seek(file_, 0, SEEK_CUR);
    if (read < 0 || readFrame < 0)
        return;
    const qint64 next = qint64(read) - ahead; // the file offset of the next frame
    const qint64 dataStart = qint64(read) - qint64(readFrame) * frameBytes;
    const qint64 dataEnd = dataStart + frames_ * frameBytes;
    if (next >= dataEnd)
        return; // at the end: the file starts again or ends
    // Looking for data moves the descriptor's offset: it is put back for the reads.
    off_t data = ::lseek(fd_, off_t(next), SEEK_DATA);
    const int error = errno;
    if (::lseek(fd_, read, SEEK_SET) != read)
        return;
    if (data < 0) {
        if (error != ENXIO)
            return; // holes cannot be looked up here: every sample is played
        data = off_t(dataEnd); // a hole to the end of the file
    }
    const qint64 holeEnd = std::min(qint64(data), dataEnd);
    if (holeEnd <= next) {
        silentFrames_ = 0;
        return;
    }
    const qint64 keptFrames = qint64(SilenceKeptSeconds) * qint64(format_.sampleRate);
    const qint64 jump = (holeEnd - next) / frameBytes / blockFrames_ * blockFrames_;
    if (silentFrames_ < keptFrames || jump <= 0) {
        silentFrames_ += blockFrames_; // this block is played
        return;
    }
    if (sf_seek(file_, sf_count_t((next - dataStart) / frameBytes + jump), SEEK_SET) < 0) {
        // The file stays where the read-ahead left it.
        ::lseek(fd_, read, SEEK_SET);
        return;
    }
    rawUsed_ = rawFilled_ = 0;
    framesDelivered_ += jump;
    clock_->AdvanceStream(source_, startMs_ + framesDelivered_ * 1000 / qint64(format_.sampleRate));
}

int TWavFileDevice::Produce(char* out, int frames)
{
    const int frameBytes = format_.BlockAlign();
    if (raw_) {
        // The file's bytes are the card's frames: read ahead in large pieces, hand out blocks from them.
        const qint64 wanted = qint64(frames) * frameBytes;
        qint64 got = 0;
        bool rewound = false;
        while (got < wanted) {
            if (rawUsed_ < rawFilled_) {
                const qint64 n = std::min(wanted - got, rawFilled_ - rawUsed_);
                memcpy(out + got, rawAhead_.constData() + rawUsed_, size_t(n));
                rawUsed_ += n;
                got += n;
                rewound = false;
                continue;
            }
            rawUsed_ = 0;
            rawFilled_ = sf_read_raw(file_, rawAhead_.data(), sf_count_t(rawAhead_.size()));
            if (rawFilled_ > 0)
                continue;
            rawFilled_ = 0;
            if (!vcard_.loop || rewound || sf_seek(file_, 0, SEEK_SET) < 0)
                break;
            rewound = true;
        }
        return int(got / frameBytes);
    }
    const int n = resampler_ ? ProduceFloat(output_.data(), frames) : ReadStereo(output_.data(), frames);
    const float* in = output_.data();
    if (format_.bitsPerSample == 8) {
        auto* o = reinterpret_cast<unsigned char*>(out);
        for (int i = 0; i < n * 2; ++i)
            o[i] = static_cast<unsigned char>(std::clamp(std::lrint(in[i] * 128.0f) + 128L, 0L, 255L));
    } else {
        for (int i = 0; i < n * 2; ++i) {
            const auto v = static_cast<qint16>(std::clamp(std::lrint(in[i] * 32768.0f), -32768L, 32767L));
            qToLittleEndian(v, out + ptrdiff_t(i) * 2);
        }
    }
    return n;
}

int TWavFileDevice::ReadStereo(float* out, int frames)
{
    int got = 0;
    bool rewound = false;
    while (got < frames) {
        const int chunk = std::min(frames - got, InputChunkFrames);
        const sf_count_t n = sf_readf_float(file_, fileFrames_.data(), chunk);
        if (n <= 0) {
            // Zero frames means either the end or a failure; only the end may rewind.
            if (sf_error(file_) != SF_ERR_NO_ERROR) {
                SetErrorText(QStringLiteral("%1: read error (%2)").arg(Description(), SndfileError(file_)));
                break;
            }
            if (!vcard_.loop || rewound || sf_seek(file_, 0, SEEK_SET) < 0)
                break;
            rewound = true;
            continue;
        }
        rewound = false;
        const float* f = fileFrames_.data();
        // The step of fileChannels_ skips a third and further channels.
        for (sf_count_t i = 0; i < n; ++i, f += fileChannels_) {
            out[2 * (got + i)] = f[0];
            out[2 * (got + i) + 1] = fileChannels_ > 1 ? f[1] : f[0];
        }
        got += int(n);
    }
    return got;
}

int TWavFileDevice::ProduceFloat(float* out, int frames)
{
    int produced = 0;
    while (produced < frames) {
        if (inputUsed_ >= inputFrames_ && !inputEnded_) {
            inputFrames_ = ReadStereo(input_.data(), InputChunkFrames);
            inputUsed_ = 0;
            if (inputFrames_ == 0)
                inputEnded_ = true;
        }
        SRC_DATA data{};
        data.data_in = input_.data() + 2 * inputUsed_;
        data.input_frames = inputFrames_ - inputUsed_;
        data.data_out = out + ptrdiff_t(produced) * 2;
        data.output_frames = frames - produced;
        data.src_ratio = double(format_.sampleRate) / double(fileRate_);
        data.end_of_input = inputEnded_ ? 1 : 0;
        const int err = src_process(resampler_, &data);
        if (err != 0) {
            SetErrorText(QStringLiteral("%1: sample rate conversion failed (%2)")
                             .arg(Description(), QString::fromUtf8(src_strerror(err))));
            break;
        }
        inputUsed_ += data.input_frames_used;
        produced += int(data.output_frames_gen);
        if (data.output_frames_gen == 0 && data.input_frames_used == 0) {
            if (inputEnded_)
                break;
            inputUsed_ = inputFrames_; // the converter took nothing: read on rather than wait forever
        }
    }
    return produced;
}

TSoundFileInfo SoundFileInfo(const QString& file)
{
    TSoundFileInfo result;
    if (!QFileInfo(file).isFile()) {
        const QString odd = OddFileText(file);
        result.error = odd.isEmpty() ? QStringLiteral("the file does not exist") : odd;
        return result;
    }
    SF_INFO info{};
    SNDFILE* f = OpenSoundFile(file, &info);
    if (!f) {
        result.error = QStringLiteral("cannot read the file (%1)").arg(SndfileError(nullptr));
        return result;
    }
    sf_close(f);
    result.channels = info.channels;
    result.sampleRate = info.samplerate;
    result.frames = info.frames;
    // The same three conditions Open applies to a file. The other fields are filled even when they
    // fail.
    result.ok = info.channels > 0 && info.samplerate > 0 && info.frames > 0;
    if (!result.ok)
        result.error = QStringLiteral("the file holds no sound");
    return result;
}
