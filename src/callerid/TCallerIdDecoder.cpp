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
    : FBell202{this, TCallerIdKind::FskBell202, nullptr}
    , FV23{this, TCallerIdKind::FskV23, nullptr}
{
    FBell202.rx = adsi_rx_init(nullptr, ADSI_STANDARD_CLASS, &TCallerIdDecoder::OnMessage, &FBell202);
    FV23.rx = adsi_rx_init(nullptr, ADSI_STANDARD_CLIP, &TCallerIdDecoder::OnMessage, &FV23);
    FDtmf = dtmf_rx_init(nullptr, &TCallerIdDecoder::OnDigits, this);
    for (FskReceiver* r : {&FBell202, &FV23})
        if (r->rx)
            fsk_rx_signal_cutoff(&r->rx->fskrx, kFskCutoffDbm0);
}

TCallerIdDecoder::~TCallerIdDecoder()
{
    if (FBell202.rx)
        adsi_rx_free(FBell202.rx);
    if (FV23.rx)
        adsi_rx_free(FV23.rx);
    if (FDtmf)
        dtmf_rx_free(FDtmf);
}

void TCallerIdDecoder::Feed(const int16_t* samples, int count)
{
    if (Complete() || count <= 0)
        return;
    FHistory.insert(FHistory.end(), samples, samples + count);
    if (FHistory.size() > size_t(kHistorySamples))
        FHistory.erase(FHistory.begin(), FHistory.end() - kHistorySamples);
    if (FBell202.rx)
        adsi_rx(FBell202.rx, samples, count);
    if (FV23.rx && !Complete())
        adsi_rx(FV23.rx, samples, count);
    if (FDtmf)
        dtmf_rx(FDtmf, samples, count);
    if (Complete() && FPendingMessageBytes > 0) {
        // Ten bits a byte at 1200 baud: 8000 / 120 samples a byte; the whole chunk may follow the message.
        FFsk.kind = FskStandard(FPendingMessageBytes * kSampleRate / 120 + count);
        FPendingMessageBytes = 0;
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
    auto* receiver = static_cast<FskReceiver*>(user);
    TCallerIdDecoder* self = receiver->owner;
    if (self->FFsk.Found())
        return;
    TCallerId id;
    if (!CallerIdMessage::Parse(msg, len, &id))
        return;
    id.kind = receiver->kind;
    self->FFsk = id;
    self->FPendingMessageBytes = len + 1; // and the checksum
}

void TCallerIdDecoder::OnDigits(void* user, const char* digits, int len)
{
    static_cast<TCallerIdDecoder*>(user)->FDigits += QString::fromLatin1(digits, len);
}
