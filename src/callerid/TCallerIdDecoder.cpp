#include "callerid/TCallerIdDecoder.h"

#include "callerid/CallerIdMessage.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

// spandsp's umbrella header pulls in the fax (TIFF) headers; the receivers need only these.
extern "C" {
#include <spandsp/telephony.h>
#include <spandsp/logging.h>
#include <spandsp/complex.h>
#include <spandsp/power_meter.h>
#include <spandsp/async.h>
#include <spandsp/fsk.h>
#include <spandsp/tone_generate.h>
#include <spandsp/tone_detect.h>
#include <spandsp/queue.h>
#include <spandsp/super_tone_rx.h>
#include <spandsp/dtmf.h>
#include <spandsp/adsi.h>
#include <spandsp/private/logging.h>
#include <spandsp/private/fsk.h>
#include <spandsp/private/async.h>
#include <spandsp/private/tone_generate.h>
#include <spandsp/private/queue.h>
#include <spandsp/private/dtmf.h>
#include <spandsp/private/adsi.h>
}

namespace {

// Recorded lines are often quiet (a high-impedance tap): hear messages well below the receiver's default
// cut-off. A false start in noise costs nothing, since every message must pass its checksum.
constexpr float kFskCutoffDbm0 = -45.0f;

} // namespace

TCallerIdDecoder::TCallerIdDecoder()
{
    // The receiver is set for Bell 202; it reads V.23 as well (see the header), and the framing of a caller-ID
    // message is the same in both.
    FFskRx = adsi_rx_init(nullptr, ADSI_STANDARD_CLASS, &TCallerIdDecoder::OnMessage, this);
    FDtmf = dtmf_rx_init(nullptr, &TCallerIdDecoder::OnDigits, this);
    if (FFskRx)
        fsk_rx_signal_cutoff(&FFskRx->fskrx, kFskCutoffDbm0);
    // The gate's band-pass (a second-order resonator of unit peak gain, b1 = 0 and b2 = -b0) over both
    // standards' tones, 1200 to 2200 Hz: they keep most of their power through it, speech (mostly below 1 kHz)
    // little of its own.
    const double w0 = 2 * M_PI * kGateCentreHz / kSampleRate;
    const double alpha = std::sin(w0) / (2 * kGateQ);
    FGate.b0 = alpha / (1 + alpha);
    FGate.a1 = -2 * std::cos(w0) / (1 + alpha);
    FGate.a2 = (1 - alpha) / (1 + alpha);
}

TCallerIdDecoder::~TCallerIdDecoder()
{
    if (FFskRx)
        adsi_rx_free(FFskRx);
    if (FDtmf)
        dtmf_rx_free(FDtmf);
}

bool TCallerIdDecoder::Complete() const
{
    if (FFsk.Found() || FFramedEnd)
        return true;
    return FLastDigitAt >= 0 && FFed - FLastDigitAt >= int64_t(kDigitGapSeconds) * kSampleRate;
}

void TCallerIdDecoder::Feed(const int16_t* samples, int count)
{
    // In pieces that the history always holds whole, with the blocks before them.
    constexpr int kPiece = 4096;
    static_assert(kPiece + (kGateLeadBlocks + 1) * kGateBlock <= kHistorySamples);
    for (int at = 0; at < count && !Complete(); at += kPiece)
        FeedPiece(samples + at, std::min(kPiece, count - at));
}

void TCallerIdDecoder::FeedFsk(const int16_t* samples, int count)
{
    FHistory.insert(FHistory.end(), samples, samples + count);
    if (FHistory.size() > size_t(kHistorySamples))
        FHistory.erase(FHistory.begin(), FHistory.end() - kHistorySamples);
    const int16_t* historyEnd = FHistory.data() + FHistory.size();
    for (int i = 0; i < count; ++i) {
        const double x = samples[i];
        const double y = FGate.b0 * (x - FGate.x2) - FGate.a1 * FGate.y1 - FGate.a2 * FGate.y2;
        FGate.x2 = FGate.x1;
        FGate.x1 = x;
        FGate.y2 = FGate.y1;
        FGate.y1 = y;
        FGate.total += x * x;
        FGate.band += y * y;
        if (++FGate.fill < kGateBlock)
            continue;
        const bool fskLike = FGate.total > kGateFloor * kGateFloor * kGateBlock && FGate.band > 0.5 * FGate.total;
        FGate.fill = 0;
        FGate.total = FGate.band = 0;
        if (fskLike)
            FGate.hang = kGateHangBlocks;
        else if (FGate.hang > 0)
            --FGate.hang;
        else {
            FGate.open = false;
            continue;
        }
        // The block just ended (and, when the receiver was idle, the blocks before it, where the carrier may have
        // begun) goes to the receiver.
        const int after = count - 1 - i; // samples of this piece after the block
        int len = FGate.open ? kGateBlock : (kGateLeadBlocks + 1) * kGateBlock;
        len = int(std::min<size_t>(size_t(len), FHistory.size() - size_t(after)));
        FGate.open = true;
        adsi_rx(FFskRx, historyEnd - after - len, len);
        if (FFsk.Found()) {
            // Ten bits a byte at 1200 baud: 8000 / 120 samples a byte, with half a second before the message (its
            // seizure and marks) and what followed it in the history.
            FFsk.kind = FskStandard(FPendingMessageBytes * kSampleRate / 120 + kSampleRate / 2 + kGateBlock + after);
            FPendingMessageBytes = 0;
            return;
        }
    }
}

void TCallerIdDecoder::FeedPiece(const int16_t* samples, int count)
{
    const int64_t fskLimit = int64_t(kFskSeconds) * kSampleRate;
    if (FFskRx && FFed < fskLimit)
        FeedFsk(samples, int(std::min<int64_t>(count, fskLimit - FFed)));
    const qsizetype digitsBefore = FDigits.size();
    if (FDtmf && !FFsk.Found())
        dtmf_rx(FDtmf, samples, count);
    FFed += count;
    if (FDigits.size() > digitsBefore) {
        FLastDigitAt = FFed;
        // A caller-ID string framed by A or D ends at its end mark; a dialled string has no end mark.
        const QChar first = FDigits.front();
        if ((first == u'A' || first == u'D') && (FDigits.indexOf(u'C', 1) > 0 || FDigits.indexOf(u'#', 1) > 0))
            FFramedEnd = true;
    }
}

TCallerIdKind TCallerIdDecoder::FskStandard(int samples) const
{
    const size_t n = std::min(FHistory.size(), size_t(std::max(samples, 0)));
    const int16_t* x = FHistory.data() + (FHistory.size() - n);
    const auto power = [&](double hz) {
        const double coeff = 2.0 * std::cos(2.0 * M_PI * hz / kSampleRate);
        double s1 = 0, s2 = 0;
        for (size_t i = 0; i < n; ++i) {
            const double s0 = x[i] + coeff * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        return s1 * s1 + s2 * s2 - coeff * s1 * s2;
    };
    const double bell = power(1200) + power(2200);
    const double v23 = power(1300) + power(2100);
    return v23 > bell ? TCallerIdKind::FskV23 : TCallerIdKind::FskBell202;
}

TCallerId TCallerIdDecoder::Result() const
{
    if (FFsk.Found())
        return FFsk;
    TCallerId id;
    const QString number = DtmfNumber(FDigits);
    if (!number.isEmpty()) {
        id.kind = TCallerIdKind::Dtmf;
        id.number = number;
    }
    return id;
}

QString TCallerIdDecoder::DtmfNumber(const QString& digits)
{
    QString s = digits;
    if (!s.isEmpty() && (s.front() == u'A' || s.front() == u'D')) {
        s.remove(0, 1);
        for (qsizetype i = 0; i < s.size(); ++i)
            if (s[i] == u'C' || s[i] == u'#') {
                s.truncate(i);
                break;
            }
    }
    s.remove(QRegularExpression(QStringLiteral("[A-D]")));
    return s;
}

void TCallerIdDecoder::OnMessage(void* user, const uint8_t* msg, int len)
{
    auto* self = static_cast<TCallerIdDecoder*>(user);
    if (self->FFsk.Found())
        return;
    TCallerId id;
    if (!CallerIdMessage::Parse(msg, len, &id))
        return;
    id.kind = TCallerIdKind::FskBell202; // told from the tones after the Feed
    self->FFsk = id;
    self->FPendingMessageBytes = len + 1; // and the checksum
}

void TCallerIdDecoder::OnDigits(void* user, const char* digits, int len)
{
    static_cast<TCallerIdDecoder*>(user)->FDigits += QString::fromLatin1(digits, len);
}
