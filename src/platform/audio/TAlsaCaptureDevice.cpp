/*
 * Records from an ALSA device on a thread of its own. Open sets up the device and starts the
 * thread; CaptureLoop fills blocks, and Deliver and Finish queue them and the final error to the
 * owner's thread. Open and Close each raise the generation number, and a queued call that carries
 * an older number does nothing, so a closed or reopened device emits no stale signals. The handle
 * changes only while no capture thread runs, which is why Close joins before it frees anything.
 */
#include "platform/audio/TAlsaCaptureDevice.h"

#include <alsa/asoundlib.h>

#include <cerrno>

namespace {

// ALSA reports errors as negated errno values, so -EBUSY becomes EBUSY here and gives
// WaveErrAllocated.
int ResultOfOpenError(int err)
{
    switch (-err) {
    case ENOENT:
    case ENODEV:
    case ENXIO: return WaveErrBadDevice;
    case EBUSY:
    case EAGAIN: return WaveErrAllocated;
    case ENOMEM: return WaveErrNoMemory;
    default: return WaveErrGeneral;
    }
}

QString AlsaText(int err)
{
    return QString::fromUtf8(snd_strerror(err));
}

} // namespace

TAlsaCaptureDevice::TAlsaCaptureDevice(const QString& pcmName, const QString& description, QObject* parent)
    : TWaveDevice(parent)
    , pcmName_(pcmName)
    , description_(description.isEmpty() ? pcmName : description)
{
}

TAlsaCaptureDevice::~TAlsaCaptureDevice()
{
    TAlsaCaptureDevice::Close(); // this class's own: a derived part is gone by now
}

// Any earlier opening is closed first and its unfinished bytes are discarded. On failure pcm_
// stays null, so IsOpen is false and no thread has been started.
int TAlsaCaptureDevice::Open(const TWaveFormat& format, int blockBytes)
{
    Close();
    frameBytes_ = format.BlockAlign();
    if (format.channels != 2 || (format.bitsPerSample != 8 && format.bitsPerSample != 16) || frameBytes_ <= 0
        || blockBytes < frameBytes_) {
        SetErrorText(QStringLiteral("%1: unsupported capture format").arg(description_));
        return WaveErrBadFormat;
    }
    // Rounds down to whole frames: with 4-byte frames 1003 bytes become 250 * 4 = 1000. The check
    // above ensures at least one frame remains.
    blockBytes_ = blockBytes / frameBytes_ * frameBytes_;

    snd_pcm_t* pcm = nullptr;
    const QByteArray name = pcmName_.toUtf8();
    // In non-blocking mode a busy device fails at once, and a read without data returns -EAGAIN
    // instead of holding the thread, so the loop can keep checking stop_.
    int err = snd_pcm_open(&pcm, name.constData(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    if (err < 0) {
        SetErrorText(QStringLiteral("%1: cannot open capture device (%2)").arg(description_, AlsaText(err)));
        return ResultOfOpenError(err);
    }

    snd_pcm_hw_params_t* params = nullptr;
    snd_pcm_hw_params_alloca(&params);
    unsigned int rate = format.sampleRate;
    snd_pcm_uframes_t period = snd_pcm_uframes_t(blockBytes_ / frameBytes_);
    // Room for four blocks gives the thread some slack before an overrun: a 1000-byte block of
    // 4-byte frames asks for a period of 250 and a buffer of 1000 frames.
    snd_pcm_uframes_t buffer = period * 4;
    // Names the call being tried. It goes into the error text and also selects the result code, so
    // it must be set before each call.
    const char* step = "hardware parameters";
    err = snd_pcm_hw_params_any(pcm, params);
    if (err >= 0) {
        step = "access";
        err = snd_pcm_hw_params_set_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED);
    }
    if (err >= 0) {
        step = "sample format";
        err = snd_pcm_hw_params_set_format(pcm, params,
                                           format.bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE);
    }
    if (err >= 0) {
        step = "two channels";
        err = snd_pcm_hw_params_set_channels(pcm, params, 2);
    }
    if (err >= 0) {
        step = "sample rate";
        err = snd_pcm_hw_params_set_rate_near(pcm, params, &rate, nullptr);
    }
    if (err >= 0) {
        // Both sizes are wishes whose results are not checked: CaptureLoop counts the bytes
        // itself, so the block length does not depend on the period granted.
        snd_pcm_hw_params_set_period_size_near(pcm, params, &period, nullptr);
        snd_pcm_hw_params_set_buffer_size_near(pcm, params, &buffer);
        step = "hardware parameters";
        err = snd_pcm_hw_params(pcm, params);
    }
    if (err >= 0) {
        step = "prepare";
        err = snd_pcm_prepare(pcm);
    }
    if (err >= 0) {
        step = "start";
        err = snd_pcm_start(pcm);
    }
    if (err < 0) {
        SetErrorText(
            QStringLiteral("%1: cannot set %2 (%3)").arg(description_, QString::fromLatin1(step), AlsaText(err)));
        snd_pcm_close(pcm);
        // Failing to prepare or start is a general error; a failure in an earlier step means the
        // device does not take the format.
        return step == QLatin1String("start") || step == QLatin1String("prepare") ? WaveErrGeneral : WaveErrBadFormat;
    }

    pcm_ = pcm;
    stop_.store(false);
    partial_.clear();
    const quint64 generation = ++generation_;
    // Queued, so Opened arrives after Open has returned; a Close in between cancels it through the
    // generation number.
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == generation_.load() && pcm_)
                Q_EMIT Opened();
        },
        Qt::QueuedConnection);
    // Started last, because the thread reads pcm_, stop_ and the block sizes from its first step.
    thread_ = std::thread([this, generation] { CaptureLoop(generation); });
    return WaveOk;
}

// Returns the bytes of the unfinished block, or nothing when the device is not open, so a second
// call is harmless.
QByteArray TAlsaCaptureDevice::Close()
{
    if (!pcm_)
        return {};
    ++generation_; // queued blocks of this opening are dropped from now on
    // The flag must be set before the join. The loop waits at most 100 ms at a time for data, so
    // it soon sees it.
    stop_.store(true);
    if (thread_.joinable())
        thread_.join();
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
    QByteArray rest;
    rest.swap(partial_);
    return rest;
}

// Collects reads into one block and delivers it when full. The gap after a recovered error is not
// filled: the bytes already collected stay and the block goes on with the new ones.
void TAlsaCaptureDevice::CaptureLoop(quint64 generation)
{
    QByteArray block(blockBytes_, '\0');
    int filled = 0;
    while (!stop_.load()) {
        const int ready = snd_pcm_wait(pcm_, 100);
        if (stop_.load())
            break;
        if (ready == 0)
            continue;
        snd_pcm_sframes_t frames = 0;
        if (ready > 0) {
            // A block delivered earlier may still be held by the receiver: write into an array of our own.
            char* data = block.data();
            frames = snd_pcm_readi(pcm_, data + filled, snd_pcm_uframes_t((blockBytes_ - filled) / frameBytes_));
        } else {
            frames = ready;
        }
        if (frames == -EAGAIN)
            continue;
        if (frames < 0) {
            // Recovers from an overrun or a suspend. Recovery can leave the stream merely
            // prepared, and a capture stream waited on must be running, hence the start below.
            const int recovered = snd_pcm_recover(pcm_, int(frames), 1);
            if (recovered < 0) {
                Finish(generation, QStringLiteral("%1: capture stopped (%2)").arg(description_, AlsaText(int(frames))));
                break;
            }
            snd_pcm_start(pcm_);
            continue;
        }
        // The read asks only for the space left, so the count cannot pass the block's end: with
        // 600 of 1000 bytes filled, at most 100 frames of 4 bytes are read.
        filled += int(frames) * frameBytes_;
        if (filled >= blockBytes_) {
            Deliver(generation, block);
            filled = 0;
        }
    }
    // The thread's last write; Close takes these bytes after the join, so no lock is needed.
    partial_ = block.left(filled);
}

// The check runs on the owner's thread when the call is executed, not when it is queued, so blocks
// still waiting at Close are dropped.
void TAlsaCaptureDevice::Deliver(quint64 generation, const QByteArray& block)
{
    QMetaObject::invokeMethod(
        this,
        [this, generation, block] {
            if (generation == generation_.load() && pcm_)
                Q_EMIT BlockReady(block);
        },
        Qt::QueuedConnection);
}

// Reports the end but leaves the handle open; the owner still has to call Close, which joins the
// finished thread.
void TAlsaCaptureDevice::Finish(quint64 generation, const QString& reason)
{
    QMetaObject::invokeMethod(
        this,
        [this, generation, reason] {
            if (generation == generation_.load() && pcm_) {
                SetErrorText(reason);
                Q_EMIT Ended(reason);
            }
        },
        Qt::QueuedConnection);
}
