#include "capture/TVAS.h"

#include "i18n/TDict.h"
#include "capture/THandOver.h"
#include "platform/AppPaths.h"
#include "platform/ErrnoText.h"
#include "platform/audio/AlsaDevices.h"
#include "platform/audio/WaveDeviceFactory.h"
#include "platform/clock/TClock.h"
#include "platform/files/SafeFile.h"
#include "kernel/Journal.h"
#include "kernel/FdIo.h"
#include "kernel/ErrorNotifier.h"

#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>

TVAS::TVAS(QObject* parent, TClock* clock, int cardCount)
    : QObject(parent)
    , clock_(clock ? clock : &TClock::Instance())
{
    setObjectName(QStringLiteral("VAS"));
    for (int k = 0; k < CardSlots; ++k) {
        auto* card = new TWaveIn(k, this, clock_);
        card->OnDataIn = [this](TWaveIn* c, int ch, const void* buf, int size, int integral) {
            CardData(c, ch, buf, size, integral);
        };
        card->OnChangeState = [this](TWaveIn* c, int ch, bool& state) { CardState(c, ch, state); };
        card->OnMeasured = [this](TWaveIn* c, int ch, int levelDb, int frames, int clipped) {
            if (OnMeasured)
                OnMeasured(c, ch, levelDb, frames, clipped);
        };
        card->OnStart = [this](TWaveIn* c) {
            if (OnStart)
                OnStart(this, c->CardIndex());
        };
        card->OnStop = [this](TWaveIn* c) {
            if (OnStop)
                OnStop(this, c->CardIndex());
        };
        card->OnLineEnded = [this](TWaveIn* c, const QString& reason) {
            WriteLine(Dict().Translate(QStringLiteral("VAS: card %1 stopped: %2")).arg(c->CardIndex() + 1).arg(reason));
            if (OnLineEnded)
                OnLineEnded(this, c->CardIndex(), reason);
        };
        card->SetDeviceFactory([this](int slot, int deviceId) -> std::unique_ptr<TWaveDevice> {
            if (factory_)
                return factory_(slot, deviceId);
            return CreateWaveDevice(slot, deviceId, VirtualCard(slot), clock_);
        });
        cards_[size_t(k)] = card;
    }
    // Until a hand-over names the channel's buffer: a file of the application home, never of whatever folder
    // the program was started in.
    const QString home = AppPaths::AppHome(); // looked up (and made) once, not per channel
    for (int ch = 1; ch <= MaxChannels; ++ch)
        Ch(ch).bufferName = home + QStringLiteral("TVAS%1.buf").arg(ch);
    cardCount_ = cardCount >= 0 ? cardCount : CaptureDeviceCount();
}

TVAS::~TVAS()
{
    for (TWaveIn* card : cards_) {
        card->OnChangeState = nullptr;
        card->OnDataIn = nullptr;
        card->OnMeasured = nullptr;
        card->OnStart = nullptr;
        card->OnStop = nullptr;
        card->OnLineEnded = nullptr;
    }
    for (int ch = 1; ch <= MaxChannels; ++ch)
        CloseBuffer(ch);
}

void TVAS::DisableAll()
{
    for (int ch = 1; ch <= MaxChannels; ++ch)
        CardOf(ch)->SetDisabled(ch, true);
}

TWaveIn* TVAS::Card(int slot) const
{
    return slot >= 0 && slot < CardSlots ? cards_[size_t(slot)] : cards_[0];
}

void TVAS::SetVirtualCard(int slot, const TVirtualCard& vcard)
{
    if (slot >= 0 && slot < CardSlots)
        virtualCards_[size_t(slot)] = vcard;
}

TVirtualCard TVAS::VirtualCard(int slot) const
{
    return slot >= 0 && slot < CardSlots ? virtualCards_[size_t(slot)] : TVirtualCard{};
}

void TVAS::SetDeviceFactory(TWaveIn::DeviceFactory factory)
{
    factory_ = std::move(factory);
}

void TVAS::SetBufferName(int ch, const QString& name)
{
    Ch(ch).bufferName = name;
}

void TVAS::SetSectionCount(int ch, int count)
{
    Ch(ch).sectionCount = count;
}

void TVAS::SetSectionMinutes(int ch, int minutes)
{
    Ch(ch).sectionMinutes = minutes;
}

void TVAS::SetChannelRate(int ch, quint32 rate)
{
    CardOf(ch)->SetSampleRate(rate);
}

void TVAS::SetChannelBits(int ch, int bits)
{
    if (bits == 8 || bits == 16)
        CardOf(ch)->SetBitsPerSample(bits);
}

int TVAS::GetChannelBits(int ch) const
{
    return CardOf(ch)->GetBitsPerSample();
}

void TVAS::SetThreshold(int ch, int dB)
{
    CardOf(ch)->SetThreshold(ch, dB);
}

void TVAS::SetOffDelay(int ch, int seconds)
{
    CardOf(ch)->SetOffDelay(ch, seconds);
}

void TVAS::SetState(int ch, bool on)
{
    CardOf(ch)->SetState(ch, on);
}

bool TVAS::GetState(int ch) const
{
    return CardOf(ch)->GetState(ch);
}

bool TVAS::GetDisabled(int ch) const
{
    return CardOf(ch)->GetDisabled(ch);
}

int TVAS::SampleMagnitude(int ch, int n) const
{
    const TWaveIn* card = CardOf(ch);
    const int sample = card->SampleOf(ch, n);
    if (card->GetBitsPerSample() == 16)
        return sample / 50;
    return std::abs(sample - 128);
}

void TVAS::ComputeSizes(int ch)
{
    const TWaveIn* card = CardOf(ch);
    ChannelState& c = Ch(ch);
    c.ring.Configure(SectionBytesFor(card->GetBitsPerSample(), card->GetSampleRate(), c.sectionMinutes),
                     c.sectionCount);
}

void TVAS::OpenBuffer(int ch)
{
    ChannelState& c = Ch(ch);
    if (c.stream)
        return;
    ComputeSizes(ch);
    if (handOver_)
        c.bufferName = handOver_->BufPath(ch);
    auto stream = std::make_unique<QFile>();
    // Opened for reading and writing so an existing ring is kept (not truncated); the packer reads it through
    // handles of its own at the same time. Only a regular file, never through a link: the ring is our own.
    QString why;
    if (c.bufferName.isEmpty()
        || !OpenRegularQFile(*stream, c.bufferName, O_RDWR | O_CREAT | O_NOFOLLOW, &why, QIODevice::Unbuffered)
        || !stream->seek(0)) {
        ShowError(QStringLiteral("OpenBuffer"),
                  QStringLiteral("Cannot allocate buffer for left channel. (%1: %2)")
                      .arg(c.bufferName, why.isEmpty() ? stream->errorString() : why));
        return;
    }
    c.stream = std::move(stream);
    c.ring.Reset();
    // The packer reads the records listed from now on with this ring's size; records that still wait keep their
    // sound: the ring goes on after them.
    if (handOver_) {
        c.ring.StartAt(handOver_->BufferOpened(ch, c.ring.RingSize()));
        if (!c.stream->seek(c.ring.FileOffset()))
            ShowError(QStringLiteral("SetPosInBuf"),
                      QStringLiteral("channel %1: %2").arg(ch).arg(c.stream->errorString()));
    }
    c.pending.clear();
    c.pending.reserve(PendingBytes);
    c.writeErrorShown = false;
}

void TVAS::CloseBuffer(int ch)
{
    ChannelState& c = Ch(ch);
    if (!c.stream)
        return;
    WritePending(ch);
    c.stream->close();
    c.stream.reset();
    c.pending.clear();
}

int TVAS::StartChannel(int ch)
{
    if (!ValidChannel(ch))
        return WaveErrBadDevice;
    TWaveIn* card = CardOf(ch);
    if (card->GetChannelOpen(ch))
        return WaveOk;
    int result = WaveOk;
    QString reason;
    if (WriteToFile) {
        OpenBuffer(ch);
        if (!FileOpen(ch)) {
            // Without its buffer the channel cannot record: it stays closed (the error was shown).
            result = WaveErrGeneral;
            reason = QStringLiteral("the buffer file %1 cannot be opened").arg(BufferName(ch));
        } else if (!card->Active()) {
            result = card->Start();
            if (result != WaveOk)
                CloseBuffer(ch);
        }
    } else if (!card->Active()) {
        result = card->Start();
    }
    card->SetDisabled(ch, false);
    Ch(ch).startProblem.clear();
    if (result == WaveOk) {
        card->SetChannelOpen(ch, true);
    } else {
        if (reason.isEmpty())
            reason = card->LastErrorText();
        Ch(ch).startProblem = reason.isEmpty() ? WaveResultText(result) : reason;
        WriteLine(Dict()
                      .Translate(QStringLiteral("VAS: channel %1 not started on card %2: %3 (%4)"))
                      .arg(ch)
                      .arg(card->CardIndex() + 1)
                      .arg(reason, WaveResultText(result)));
    }
    return result;
}

void TVAS::StopChannel(int ch)
{
    if (!ValidChannel(ch))
        return;
    TWaveIn* card = CardOf(ch);
    card->SetDisabled(ch, true);
    card->SetChannelOpen(ch, false);
    if (card->Active())
        return; // the other channel of the card still runs: the buffer file stays open
    const int first = 2 * card->CardIndex() + 1;
    CloseBuffer(first);
    CloseBuffer(first + 1);
}

QString TVAS::LastStartError(int ch) const
{
    return CardOf(ch)->LastErrorText();
}

void TVAS::CardData(TWaveIn* card, int ch, const void* buf, int size, int integral)
{
    if (!ValidChannel(ch))
        return;
    if (card->GetChannelOpen(ch))
        Ch(ch).level = card->LevelOf(ch);
    if (FileOpen(ch))
        WriteBlock(ch, buf, size);
    if (OnDataIn)
        OnDataIn(this, ch, buf, size, integral);
}

void TVAS::WriteBlock(int ch, const void* buf, int size)
{
    ChannelState& c = Ch(ch);
    if (size <= 0)
        return;
    if (c.pending.size() + size_t(size) > PendingBytes)
        WritePending(ch);
    const auto* bytes = static_cast<const char*>(buf);
    c.pending.insert(c.pending.end(), bytes, bytes + size);
    if (c.ring.Add(size))
        CloseRecord(ch);
}

bool TVAS::WritePending(int ch)
{
    ChannelState& c = Ch(ch);
    if (c.pending.empty())
        return true;
    const qint64 size = qint64(c.pending.size());
    // The packer learns where these bytes end before they go in: a record it read whole and then finds still
    // ahead of the writer was not written over while it was read.
    if (handOver_)
        handOver_->BufferWriting(ch, c.ring.WritePos() + c.ring.RecordBytes());
    // Through the descriptor: a write that gets only part of its bytes in still tells why (the file class
    // reports such a short write without a cause).
    const qint64 at = c.stream->pos();
    const bool written = WriteAllAt(c.stream->handle(), c.pending.data(), size_t(size), at);
    const int error = errno;
    c.pending.clear();
    if (written) {
        c.stream->seek(at + size);
        c.writeErrorShown = false;
        return true;
    }
    // The record keeps its arithmetic: the next bytes go where the ring says, the missing ones stay a gap.
    // One report per failing stretch, not one per write.
    if (!c.writeErrorShown)
        ShowError(QStringLiteral("WriteDataToBuf"),
                  QStringLiteral("(%1) channel %2: %3")
                      .arg(ch % 2 == 1 ? QStringLiteral("left") : QStringLiteral("right")) // odd channels: left input
                      .arg(ch)
                      .arg(ErrnoText(error)));
    c.writeErrorShown = true;
    c.stream->seek(c.ring.FileOffset());
    return false;
}

void TVAS::CardState(TWaveIn* card, int ch, bool& state)
{
    Q_UNUSED(card);
    if (!ValidChannel(ch))
        return;
    if (!state && FileOpen(ch))
        CloseRecord(ch);
    if (!state)
        Ch(ch).level = -1000;
    if (OnChangeState) {
        bool s = state;
        OnChangeState(this, ch, s);
    }
}

void TVAS::CloseRecord(int ch)
{
    ChannelState& c = Ch(ch);
    // The packer reads the record through its own handle: every byte is in the file before it is reported.
    // (A failed write was reported on its own.)
    WritePending(ch);
    const TRecordRing::Record record = c.ring.Close();
    // The next record starts at the ring offset of its logical position (the skipped bytes are not written).
    if (!c.stream->seek(c.ring.FileOffset()))
        ShowError(QStringLiteral("SetPosInBuf"), QStringLiteral("channel %1: %2").arg(ch).arg(c.stream->errorString()));
    if (OnBufferReady)
        OnBufferReady(this, ch, record.pos, record.size);
}
