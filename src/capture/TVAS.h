#pragma once
// The voice activation switch: eight card slots serving channels 1..16 (slot k: channels 2k+1 and 2k+2).
//
// It starts and stops channels one at a time and, for every channel that is on, writes the captured samples
// into the channel's buffer ring, cutting the stream into records: a record ends when the channel switches off
// or when it reaches the channel's section size. Every finished record is reported with its logical position
// and size (OnBufferReady) before the switch-off that ended it is reported (OnChangeState). See
// ChannelBuffer.h for the ring arithmetic.
//
// Everything runs on the thread that owns the object. Errors are reported through the error notifier and the
// switch goes on with the next block.

#include "capture/ChannelBuffer.h"
#include "capture/TWaveIn.h"
#include "platform/audio/TWavFileDevice.h"
#include "kernel/Channels.h"

#include <QFile>
#include <QObject>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class TClock;
class THandOver;

class TVAS : public QObject {
    Q_OBJECT
public:
    using DataInEvent = std::function<void(TVAS* sender, int channel, const void* buf, int size, int integral)>;
    using StateEvent = std::function<void(TVAS* sender, int channel, bool& state)>;
    using BlockReadyEvent = std::function<void(TVAS* sender, int channel, qint64 blockPos, qint64 blockSize)>;
    // (sender, card slot): a card's line was opened or closed.
    using CardEvent = std::function<void(TVAS* sender, int card)>;
    // (sender, card slot, reason): a card's line stopped on its own.
    using LineEndedEvent = std::function<void(TVAS* sender, int card, const QString& reason)>;

    // cardCount < 0 counts the capture devices of the system.
    explicit TVAS(QObject* parent = nullptr, TClock* clock = nullptr, int cardCount = -1);
    ~TVAS() override;

    // Nothing records until a channel is started: every channel is disabled.
    void DisableAll();

    int CardCount() const { return cardCount_; }
    TWaveIn* Card(int slot) const;
    TWaveIn* CardOf(int ch) const { return Card((ch - 1) / 2); }
    TClock* Clock() const { return clock_; }

    // The lines of the slots: a sound file per slot makes it a virtual card; the factory (tests) replaces
    // the choice altogether.
    void SetVirtualCard(int slot, const TVirtualCard& vcard);
    TVirtualCard VirtualCard(int slot) const;
    void SetDeviceFactory(TWaveIn::DeviceFactory factory);

    bool WriteToFile = true;

    // The hand-over of the run: it names the channel buffers and learns their ring sizes.
    void SetHandOver(THandOver* handOver) { handOver_ = handOver; }

    void SetBufferName(int ch, const QString& name);
    QString BufferName(int ch) const { return Ch(ch).bufferName; }
    void SetSectionCount(int ch, int count);
    void SetSectionMinutes(int ch, int minutes);
    int SectionCount(int ch) const { return Ch(ch).sectionCount; }
    int SectionMinutes(int ch) const { return Ch(ch).sectionMinutes; }
    void SetChannelRate(int ch, quint32 rate);
    // Only 8 and 16 are taken; both channels of a card share the width.
    void SetChannelBits(int ch, int bits);
    int GetChannelBits(int ch) const;
    void SetThreshold(int ch, int dB);
    void SetOffDelay(int ch, int seconds);
    void SetState(int ch, bool on);
    bool GetState(int ch) const;
    bool GetDisabled(int ch) const;
    int ChannelLevel(int ch) const { return Ch(ch).level; }
    // For the oscillograph: |b - 128| of the n-th sample at 8 bits, the signed sample / 50 at 16 bits.
    int SampleMagnitude(int ch, int n) const;

    // Section and ring sizes of the channel from its card's format.
    void ComputeSizes(int ch);
    qint64 SectionBytes(int ch) const { return Ch(ch).ring.SectionBytes(); }
    qint64 RingSize(int ch) const { return Ch(ch).ring.RingSize(); }
    qint64 WritePos(int ch) const { return Ch(ch).ring.WritePos(); }
    qint64 RecordBytes(int ch) const { return Ch(ch).ring.RecordBytes(); }
    bool FileOpen(int ch) const { return Ch(ch).stream != nullptr; }

    void OpenBuffer(int ch);
    // 0, or the result code of the card's start.
    int StartChannel(int ch);
    void StopChannel(int ch);
    // Why the last start of the channel's card failed.
    QString LastStartError(int ch) const;
    // Why the channel's last StartChannel failed (its buffer file or its card), empty after a start that
    // succeeded.
    QString StartProblem(int ch) const { return ValidChannel(ch) ? Ch(ch).startProblem : QString(); }

    DataInEvent OnDataIn;
    StateEvent OnChangeState;
    BlockReadyEvent OnBufferReady;
    // Every block of every channel that is not disabled (TWaveIn::OnMeasured).
    TWaveIn::MeasuredEvent OnMeasured;
    CardEvent OnStart;
    CardEvent OnStop;
    LineEndedEvent OnLineEnded;

private:
    struct ChannelState {
        QString bufferName;
        int sectionCount = 4;
        int sectionMinutes = 5;
        int level = -1000;
        TRecordRing ring;
        std::unique_ptr<QFile> stream; // unbuffered: the samples are gathered in pending
        // Samples of the record being written that are not in the file yet (at most PendingBytes, then written
        // in one piece); they always end at the ring's file offset of the record.
        std::vector<char> pending;
        bool writeErrorShown = false;
        QString startProblem;
    };
    // Samples gathered per channel before one write of the buffer file.
    static constexpr size_t PendingBytes = size_t(256) * 1024;

    static bool ValidChannel(int ch) { return ch >= 1 && ch <= MaxChannels; }
    ChannelState& Ch(int ch) { return channels_[size_t(ValidChannel(ch) ? ch : 0)]; }
    const ChannelState& Ch(int ch) const { return channels_[size_t(ValidChannel(ch) ? ch : 0)]; }

    void CardData(TWaveIn* card, int ch, const void* buf, int size, int integral);
    void CardState(TWaveIn* card, int ch, bool& state);
    void WriteBlock(int ch, const void* buf, int size);
    // Writes the gathered samples into the buffer file; false when the write failed (reported once per
    // failing stretch; the file position then moves on to where the ring says).
    bool WritePending(int ch);
    void CloseRecord(int ch);
    void CloseBuffer(int ch);

    TClock* clock_;
    THandOver* handOver_ = nullptr;
    int cardCount_;
    std::array<TWaveIn*, CardSlots> cards_{};
    std::array<TVirtualCard, CardSlots> virtualCards_{};
    TWaveIn::DeviceFactory factory_;
    std::array<ChannelState, MaxChannels + 1> channels_; // index 0 absorbs invalid numbers
};
