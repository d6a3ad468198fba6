#include "capture/TWaveIn.h"

#include "platform/audio/WaveDeviceFactory.h"
#include "platform/clock/TClock.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdlib>

TWaveIn::TWaveIn(int cardIndex, QObject* owner, TClock* clock)
    : QObject(owner)
    , cardIndex_(cardIndex)
    , deviceId_(cardIndex)
    , clock_(clock ? clock : &TClock::Instance())
{
    for (int i = 1; i <= 2; ++i) {
        offTimer_[i] = new TClockTimer(cardIndex_, this, clock_);
        offTimer_[i]->SetInterval(1000);
        connect(offTimer_[i], &TClockTimer::Timeout, this, [this, i] { OffTimerFired(i); });
        split8_[i].assign(MaxBlockFrames, 128);
        split16_[i].assign(MaxBlockFrames, 0);
    }
}

TWaveIn::~TWaveIn()
{
    // The timers are being destroyed: they no longer switch anything off.
    for (int i = 1; i <= 2; ++i)
        offTimer_[i]->disconnect(this);
    Stop();
    ReleaseDevice();
}

int TWaveIn::Start()
{
    if (channelOpen_[1] || channelOpen_[2] || active_)
        return WaveOk; // the line already runs for the other channel
    TWaveFormat format;
    format.channels = 2;
    format.sampleRate = sampleRate_;
    format.bitsPerSample = bitsPerSample_;
    const int blockBytes = format.QuarterSecondBytes();
    if (blockBytes < format.BlockAlign() || blockBytes / format.BlockAlign() > MaxBlockFrames) {
        lastError_ = QStringLiteral("card %1: %2 samples per second is outside the capture range")
                         .arg(cardIndex_ + 1)
                         .arg(sampleRate_);
        return WaveErrBadFormat;
    }
    stopping_ = false;
    endedWithSound_ = false;
    ReleaseDevice();
    device_ = factory_ ? factory_(cardIndex_, deviceId_) : CreateWaveDevice(cardIndex_, deviceId_, {}, clock_);
    if (!device_) {
        lastError_ = QStringLiteral("card %1: no capture line").arg(cardIndex_ + 1);
        return WaveErrBadDevice;
    }
    TWaveDevice* device = device_.get();
    connect(device, &TWaveDevice::Opened, this, [this] {
        ++deviceSignalDepth_;
        if (OnStart)
            OnStart(this);
        --deviceSignalDepth_;
    });
    connect(device, &TWaveDevice::BlockReady, this, [this](const QByteArray& block) {
        ++deviceSignalDepth_;
        if (!stopping_)
            ProcessBlock(block.constData(), int(block.size()));
        --deviceSignalDepth_;
    });
    connect(device, &TWaveDevice::Ended, this, [this](const QString& reason) {
        ++deviceSignalDepth_;
        DeviceEnded(reason);
        --deviceSignalDepth_;
    });
    const int result = device->Open(format, blockBytes);
    if (result != WaveOk) {
        lastError_ = device->ErrorText();
        if (lastError_.isEmpty())
            lastError_ = WaveResultText(result);
        ReleaseDevice();
        return result;
    }
    lastError_.clear();
    blockBytes_ = blockBytes;
    active_ = true;
    return WaveOk;
}

void TWaveIn::Stop()
{
    stopping_ = true;
    const bool wasActive = active_;
    QByteArray rest;
    if (device_)
        rest = device_->Close();
    for (int i = 1; i <= 2; ++i)
        offTimer_[i]->SetEnabled(false);
    if (wasActive)
        SwitchOffAll(rest.constData(), int(rest.size()));
    channelOpen_[1] = channelOpen_[2] = false;
    active_ = false;
    // A card that drove its slot's time with its sample clock hands the slot back to the wall clock once its
    // last records are closed.
    clock_->DetachStream(cardIndex_);
    if (wasActive && OnStop)
        OnStop(this);
}

void TWaveIn::SwitchOffAll(const char* rest, int restBytes)
{
    // The bytes captured so far for the block in progress are processed once for both channels, then every
    // channel that is on switches off (which closes its record).
    if ((recording_[1] || recording_[2]) && restBytes >= 2)
        ProcessBlock(rest, restBytes);
    for (int i = 1; i <= 2; ++i) {
        if (recording_[i])
            SetState(SystemChannel(i), false);
    }
}

void TWaveIn::DeviceEnded(const QString& reason)
{
    // The line stopped on its own (end of a file, a device that went away): as if the card were stopped.
    lastError_ = reason;
    endedWithSound_ = device_ && device_->SoundEnded();
    Stop();
    if (OnLineEnded)
        OnLineEnded(this, reason);
}

void TWaveIn::ReleaseDevice()
{
    if (!device_)
        return;
    device_->disconnect(this);
    if (deviceSignalDepth_ > 0)
        device_.release()->deleteLater(); // still inside one of its signals
    else
        device_.reset();
}

void TWaveIn::SetState(int ch, bool on)
{
    const int i = Local(ch);
    recording_[i] = on;
    if (OnChangeState) {
        bool state = on;
        OnChangeState(this, SystemChannel(i), state);
    }
}

void TWaveIn::SetDisabled(int ch, bool disabled)
{
    const int i = Local(ch);
    disabled_[i] = disabled;
    if (!disabled)
        return;
    offTimer_[i]->SetEnabled(false);
    SetState(ch, false);
    if (disabled_[1] && disabled_[2] && active_)
        Stop();
}

void TWaveIn::SetOffDelay(int ch, int seconds)
{
    const int i = Local(ch);
    offDelay_[i] = seconds;
    offTimer_[i]->SetInterval(seconds > 0 ? seconds * 1000 : 0);
}

int TWaveIn::LevelOf(int ch) const
{
    return int(std::lrint(level_[Local(ch)]));
}

int TWaveIn::SampleOf(int ch, int n) const
{
    const int i = Local(ch);
    if (n < 1 || n > splitCount_)
        return bitsPerSample_ == 16 ? 0 : 128; // outside the last block: silence
    return bitsPerSample_ == 16 ? int(split16_[i][size_t(n - 1)]) : int(split8_[i][size_t(n - 1)]);
}

double TWaveIn::LevelOfMagnitude(int magnitude, int bitsPerSample)
{
    if (magnitude <= 0)
        return SilenceLevel;
    const double fullScale = bitsPerSample == 16 ? 32767.0 : 128.0;
    return std::log(double(magnitude) / fullScale) / std::log(DbBase);
}

namespace {

// Splits interleaved stereo frames of little-endian samples S into the two channels. The split keeps each
// channel's smallest and largest sample; the peak magnitude is the larger distance of the two from silence.
// (Loops of plain minima and maxima over the sample type run many samples at a time.)
template <typename S>
void splitStereo(const uchar* bytes, int frames, S silence, S* left, S* right, int& peak1, int& peak2)
{
    S lo1 = silence, hi1 = silence, lo2 = silence, hi2 = silence;
    for (int f = 0; f < frames; ++f) {
        const S l = qFromLittleEndian<S>(bytes + 2 * sizeof(S) * size_t(f));
        const S r = qFromLittleEndian<S>(bytes + 2 * sizeof(S) * size_t(f) + sizeof(S));
        left[f] = l;
        right[f] = r;
        lo1 = std::min(lo1, l);
        hi1 = std::max(hi1, l);
        lo2 = std::min(lo2, r);
        hi2 = std::max(hi2, r);
    }
    peak1 = std::max(int(hi1) - int(silence), int(silence) - int(lo1));
    peak2 = std::max(int(hi2) - int(silence), int(silence) - int(lo2));
}

} // namespace

void TWaveIn::ProcessBlock(const char* data, int n)
{
    if (n < 2 || !data)
        return;
    level_[1] = level_[2] = SilenceLevel;
    int frames = 0;
    int peak1 = 0;
    int peak2 = 0;
    const auto* bytes = reinterpret_cast<const uchar*>(data);
    if (bitsPerSample_ == 16) {
        frames = std::min(n / 4, MaxBlockFrames);
        splitStereo<qint16>(bytes, frames, 0, split16_[1].data(), split16_[2].data(), peak1, peak2);
    } else {
        frames = std::min(n / 2, MaxBlockFrames);
        splitStereo<quint8>(bytes, frames, 128, split8_[1].data(), split8_[2].data(), peak1, peak2);
    }
    splitCount_ = frames;
    // The largest sample level is the level of the largest magnitude: one logarithm per channel and block.
    level_[1] = LevelOfMagnitude(peak1, bitsPerSample_);
    level_[2] = LevelOfMagnitude(peak2, bitsPerSample_);

    for (int i = 1; i <= 2; ++i) {
        if (disabled_[i])
            continue;
        const bool loud = level_[i] > double(threshold_[i]);
        if (!recording_[i] && loud) {
            SetState(SystemChannel(i), true);
        } else if (recording_[i] && !loud) {
            // Enabling a running timer does not restart it: the hold counts from the first quiet block.
            if (!stopping_)
                offTimer_[i]->SetEnabled(true);
        } else {
            offTimer_[i]->SetEnabled(false); // a loud block cancels a running hold
        }
    }

    if (OnMeasured) {
        const int peaks[3] = {0, peak1, peak2};
        for (int i = 1; i <= 2; ++i) {
            if (!disabled_[i])
                OnMeasured(this, SystemChannel(i), int(std::lrint(level_[i])), frames, ClippedOf(i, peaks[i]));
        }
    }

    const int size = frames * (bitsPerSample_ == 16 ? 2 : 1);
    for (int i = 1; i <= 2; ++i) {
        if (recording_[i] && !disabled_[i] && OnDataIn) {
            const void* buf = bitsPerSample_ == 16 ? static_cast<const void*>(split16_[i].data())
                                                   : static_cast<const void*>(split8_[i].data());
            OnDataIn(this, SystemChannel(i), buf, size, int(std::lrint(level_[i])));
        }
    }
}

int TWaveIn::ClippedOf(int i, int peak) const
{
    // Most blocks never reach full scale: then nothing is counted.
    if (bitsPerSample_ == 16) {
        if (peak < 32767)
            return 0;
        return int(std::count_if(split16_[i].begin(), split16_[i].begin() + splitCount_,
                                 [](qint16 s) { return s == 32767 || s == -32768; }));
    }
    if (peak < 127)
        return 0;
    return int(std::count_if(split8_[i].begin(), split8_[i].begin() + splitCount_,
                             [](quint8 s) { return s == 0 || s == 255; }));
}

void TWaveIn::OffTimerFired(int i)
{
    offTimer_[i]->SetEnabled(false);
    if (recording_[i])
        SetState(SystemChannel(i), false);
}
