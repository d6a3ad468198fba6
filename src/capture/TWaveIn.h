#pragma once
// One sound card slot: captures its stereo line and turns it into two mono channels, the left input being
// channel 2k+1 and the right input channel 2k+2 of card slot k.
//
// For each channel and every block it measures the peak level in dB, decides by the channel's threshold and
// off-delay whether the channel is on, and hands the samples of channels that are on to its owner. It knows
// nothing of files.
//
// Every per-channel operation takes a system channel number ch and uses the local input
// i = ((ch + 1) mod 2) + 1: odd numbers are the left input (1), even numbers the right input (2). Events report
// the system number 2k + i.
//
// All blocks, timers and events run on the thread that owns the object; nothing is allocated per block.

#include "platform/audio/TWaveDevice.h"

#include <QObject>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class TClock;
class TClockTimer;

class TWaveIn : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxBlockFrames = 44100; // a quarter second at up to 176400 frames per second
    static constexpr double SilenceLevel = -1000.0;
    // The base of the level logarithm: ln(x) / ln(DbBase) is 20 log10(x) within 0.01 %.
    static constexpr double DbBase = 1.1220313273138023;

    // (sender, system channel, state): a channel switched on or off. The handler may change state; it is not
    // read back.
    using StateEvent = std::function<void(TWaveIn* sender, int channel, bool& state)>;
    // (sender, system channel, samples, size in bytes, level rounded to whole dB): one block of a channel that
    // is on.
    using DataInEvent = std::function<void(TWaveIn* sender, int channel, const void* buf, int size, int integral)>;
    using NotifyEvent = std::function<void(TWaveIn* sender)>;
    // Creates the line for a start: (card slot, device number).
    using DeviceFactory = std::function<std::unique_ptr<TWaveDevice>(int cardIndex, int deviceId)>;

    explicit TWaveIn(int cardIndex = 0, QObject* owner = nullptr, TClock* clock = nullptr);
    ~TWaveIn() override;

    int CardIndex() const { return cardIndex_; }
    int DeviceID() const { return deviceId_; }
    void SetDeviceID(int id) { deviceId_ = id; }
    void SetDeviceFactory(DeviceFactory factory) { factory_ = std::move(factory); }

    // Opens the line and starts capturing: 0, or the line's result code. Does nothing (0) while either
    // channel is open, because the line then already runs for the other channel.
    int Start();
    // Stops capturing: channels that are on are switched off (their last bytes first), both channels are
    // closed and the line is closed.
    void Stop();
    bool Active() const { return active_; }
    // Why the last start failed, or why the line ended on its own.
    QString LastErrorText() const { return lastError_; }
    // The line ended on its own because its sound was over (a virtual card's file played to its end), not
    // because it was lost.
    bool EndedWithSound() const { return endedWithSound_; }

    void SetSampleRate(quint32 rate) { sampleRate_ = rate; }
    quint32 GetSampleRate() const { return sampleRate_; }
    void SetBitsPerSample(int bits) { bitsPerSample_ = bits; }
    int GetBitsPerSample() const { return bitsPerSample_; }

    void SetState(int ch, bool on);
    bool GetState(int ch) const { return recording_[Local(ch)]; }
    void SetChannelOpen(int ch, bool open) { channelOpen_[Local(ch)] = open; }
    bool GetChannelOpen(int ch) const { return channelOpen_[Local(ch)]; }
    // Disabling switches the channel off; when both channels are disabled the line stops.
    void SetDisabled(int ch, bool disabled);
    bool GetDisabled(int ch) const { return disabled_[Local(ch)]; }
    void SetThreshold(int ch, int dB) { threshold_[Local(ch)] = dB; }
    int GetThreshold(int ch) const { return threshold_[Local(ch)]; }
    void SetOffDelay(int ch, int seconds);
    int GetOffDelay(int ch) const { return offDelay_[Local(ch)]; }
    // Peak level of the last block, rounded to the nearest integer.
    int LevelOf(int ch) const;
    double Level(int ch) const { return level_[Local(ch)]; }
    // The n-th sample (1-based) of the channel in the last block: the byte at 8 bits, the signed word at 16.
    int SampleOf(int ch, int n) const;

    // Processes one block of n captured bytes as the line delivered it.
    void ProcessBlock(const char* data, int n);

    // The level in dB of a sample magnitude (|x - 128| at 8 bits, |x| at 16 bits).
    static double LevelOfMagnitude(int magnitude, int bitsPerSample);

    StateEvent OnChangeState;
    DataInEvent OnDataIn;
    // (sender, system channel, level rounded to whole dB, frames, frames at full scale): every block of every
    // channel that is not disabled, on or off; the line supervision reads it.
    using MeasuredEvent = std::function<void(TWaveIn* sender, int channel, int levelDb, int frames, int clipped)>;
    MeasuredEvent OnMeasured;
    NotifyEvent OnStart;
    NotifyEvent OnStop;
    // The line stopped on its own (after the channels were switched off and OnStop ran), with the reason.
    std::function<void(TWaveIn* sender, const QString& reason)> OnLineEnded;

private:
    static int Local(int ch) { return ((ch + 1) % 2) + 1; }
    int SystemChannel(int i) const { return 2 * cardIndex_ + i; }
    void OffTimerFired(int i);
    void DeviceEnded(const QString& reason);
    void SwitchOffAll(const char* rest, int restBytes);
    void ReleaseDevice();
    // Samples of local input i in the last block at full scale (counted only when its peak got there).
    int ClippedOf(int i, int peak) const;

    int cardIndex_;
    int deviceId_;
    quint32 sampleRate_ = 8000;
    int bitsPerSample_ = 8;
    TClock* clock_;
    DeviceFactory factory_;
    std::unique_ptr<TWaveDevice> device_;
    bool active_ = false;
    bool stopping_ = false;
    QString lastError_;
    bool endedWithSound_ = false;
    int blockBytes_ = 0;
    int deviceSignalDepth_ = 0;

    // Index 0 is unused: local inputs are 1 and 2.
    std::array<bool, 3> recording_{};
    std::array<bool, 3> channelOpen_{};
    std::array<bool, 3> disabled_{};
    std::array<int, 3> threshold_{0, -1000, -1000};
    std::array<int, 3> offDelay_{0, 1, 1};
    std::array<double, 3> level_{SilenceLevel, SilenceLevel, SilenceLevel};
    std::array<TClockTimer*, 3> offTimer_{};

    // Left and right samples of the last block (bytes at 8 bits, words at 16 bits).
    std::vector<quint8> split8_[3];
    std::vector<qint16> split16_[3];
    int splitCount_ = 0; // samples per channel in the last block
};
