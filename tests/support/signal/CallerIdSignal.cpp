/*
 * Turns a caller-ID description into a sample vector that a test can change further and save. Dtmf
 * and FskMessage each load a spandsp transmitter, drain it through Run, free it, and let Finish
 * apply level and noise in place. AppendSpeech works on a finished vector, so speech added that
 * way gets neither the gain nor the noise. WriteWav comes last and reports failure by its result.
 */
#include "signal/CallerIdSignal.h"

#include "signal/SyntheticSpeech.h"

#include <QFile>
#include <sndfile.h>

#include <algorithm>
#include <cmath>

extern "C" {
#include <spandsp/telephony.h>
#include <spandsp/logging.h>
#include <spandsp/complex.h>
#include <spandsp/power_meter.h>
#include <spandsp/async.h>
#include <spandsp/fsk.h>
#include <spandsp/tone_generate.h>
#include <spandsp/super_tone_rx.h>
#include <spandsp/dtmf.h>
#include <spandsp/adsi.h>
#include <spandsp/noise.h>
}

namespace CallerIdSignal {

namespace {

// Half a second of quiet line before and after the signalling, as on a real call.
constexpr int kQuietSamples = 4000;

void Finish(std::vector<int16_t>& s, double gainDb, double noiseDbm0)
{
    const double gain = std::pow(10.0, gainDb / 20.0);
    // The seed is fixed, so equal arguments give equal noise from run to run. At -90 or below the
    // pointer stays null, which the loop and the release both check.
    noise_state_t* noise =
        noiseDbm0 > -90 ? noise_init_dbm0(nullptr, 1234567, float(noiseDbm0), NOISE_CLASS_AWGN, 7) : nullptr;
    for (int16_t& v : s) {
        double x = v * gain + (noise ? ::noise(noise) : 0);
        // Limited before narrowing: a sum of 40000 becomes 32767 instead of wrapping to -25536.
        v = int16_t(std::clamp(std::lround(x), -32768L, 32767L));
    }
    if (noise)
        noise_free(noise);
}

// Pulls blocks until the generator returns nothing. A short last block adds just its n samples.
// The state goes through void* so that one loop serves both transmitters.
std::vector<int16_t> Run(int (*generate)(void*, int16_t*, int), void* state)
{
    std::vector<int16_t> s(kQuietSamples, 0);
    int16_t block[160];
    for (;;) {
        const int n = generate(state, block, 160);
        if (n <= 0)
            break;
        s.insert(s.end(), block, block + n);
    }
    s.insert(s.end(), kQuietSamples, 0);
    return s;
}

} // namespace

std::vector<int16_t> Dtmf(const QString& digits, double gainDb, double noiseDbm0)
{
    dtmf_tx_state_t* tx = dtmf_tx_init(nullptr);
    const QByteArray d = digits.toLatin1();
    dtmf_tx_put(tx, d.constData(), int(d.size()));
    std::vector<int16_t> s =
        Run([](void* t, int16_t* a, int n) { return dtmf_tx(static_cast<dtmf_tx_state_t*>(t), a, n); }, tx);
    dtmf_tx_free(tx);
    Finish(s, gainDb, noiseDbm0);
    return s;
}

std::vector<int16_t> FskMessage(Fsk standard, Format format, const Message& message, double gainDb, double noiseDbm0)
{
    const int std = standard == Fsk::Bell202 ? ADSI_STANDARD_CLASS : ADSI_STANDARD_CLIP;
    adsi_tx_state_t* tx = adsi_tx_init(nullptr, std);
    uint8_t msg[256];
    int len = 0;
    const QByteArray number = message.number.toLatin1();
    const QByteArray when = message.dateTime.toLatin1();
    const QByteArray name = message.name.toLatin1();
    if (format == Format::Sdmf) {
        // The single format has no separate fields, so date and number form one run: "03081745"
        // and "4957771234" become 18 characters. The name is not sent.
        const QByteArray body = when + number;
        // A length of -1 starts a new message; each returned length must go into the next call.
        len = adsi_add_field(tx, msg, -1, CLASS_SDMF_CALLERID, nullptr, 0);
        len = adsi_add_field(tx, msg, len, 0, reinterpret_cast<const uint8_t*>(body.constData()), int(body.size()));
    } else {
        len = adsi_add_field(tx, msg, -1, CLASS_MDMF_CALLERID, nullptr, 0);
        if (!when.isEmpty())
            len = adsi_add_field(tx, msg, len, 0x01, reinterpret_cast<const uint8_t*>(when.constData()),
                                 int(when.size()));
        len = adsi_add_field(tx, msg, len, 0x02, reinterpret_cast<const uint8_t*>(number.constData()),
                             int(number.size()));
        if (!name.isEmpty())
            len = adsi_add_field(tx, msg, len, 0x07, reinterpret_cast<const uint8_t*>(name.constData()),
                                 int(name.size()));
    }
    adsi_tx_put_message(tx, msg, len);
    std::vector<int16_t> s =
        Run([](void* t, int16_t* a, int n) { return adsi_tx(static_cast<adsi_tx_state_t*>(t), a, n); }, tx);
    adsi_tx_free(tx);
    Finish(s, gainDb, noiseDbm0);
    return s;
}

void AppendSpeech(std::vector<int16_t>& samples, double seconds, quint32 seed)
{
    const QByteArray speech = SyntheticSpeech::Make(qint64(seconds * 8000), seed);
    samples.reserve(samples.size() + size_t(speech.size()));
    // Unsigned 8-bit has its zero at 128: 128 becomes 0, 0 becomes -32768 and 255 becomes 32512.
    for (char c : speech)
        samples.push_back(int16_t((int(uchar(c)) - 128) * 256));
}

bool WriteWav(const QString& fileName, const std::vector<int16_t>& samples, bool eightBit)
{
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | (eightBit ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16);
    SNDFILE* sf = sf_open(QFile::encodeName(fileName).constData(), SFM_WRITE, &info);
    if (!sf)
        return false;
    const sf_count_t n = sf_write_short(sf, samples.data(), sf_count_t(samples.size()));
    // sf_close stands first so that the file is closed even after a short write.
    return sf_close(sf) == 0 && n == sf_count_t(samples.size());
}

} // namespace CallerIdSignal
