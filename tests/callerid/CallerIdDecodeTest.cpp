// The caller-ID decoder on signalling made by spandsp's generators: every standard and format at several
// levels and with line noise, written as the recorder writes its sound (8-bit) and read back from the file.

#include "callerid/CallerIdFile.h"
#include "callerid/CallerIdMessage.h"
#include "callerid/TCallerIdDecoder.h"
#include "signal/CallerIdSignal.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <samplerate.h>
#include <sndfile.h>

namespace {

using CallerIdSignal::Format;
using CallerIdSignal::Fsk;

// Adds speech after the samples, writes them to a WAV file in a temporary folder and has
// CallerIdFile::Decode read it back. samples is taken by value, so the caller's vector keeps its
// length. The checks are EXPECT because ASSERT cannot be used in a function that returns a value:
// a failed step is reported and the test goes on with id as it stands.
TCallerId DecodeSamples(std::vector<int16_t> samples, bool eightBit = true, double speechSeconds = 3)
{
    CallerIdSignal::AppendSpeech(samples, speechSeconds);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("call.wav"));
    EXPECT_TRUE(CallerIdSignal::WriteWav(file, samples, eightBit));
    TCallerId id;
    QString error;
    EXPECT_TRUE(CallerIdFile::Decode(file, &id, &error)) << error.toStdString();
    return id;
}

TEST(CallerIdDecode, FskMessagesGiveTheirNumberDateAndName)
{
    // Both standards are paired with both formats. The gain goes down to -20 dB for Bell 202 and
    // to -16 dB for V.23, and the rows at 0 dB with noise at -100 dBm0 are the easy case to
    // compare with.
    const struct {
        Fsk fsk;
        Format format;
        double gainDb;
        double noiseDbm0;
        TCallerIdKind kind;
    } cases[] = {
        {Fsk::Bell202, Format::Mdmf, 0, -100, TCallerIdKind::FskBell202},
        {Fsk::Bell202, Format::Mdmf, -12, -45, TCallerIdKind::FskBell202},
        {Fsk::Bell202, Format::Mdmf, -20, -55, TCallerIdKind::FskBell202},
        {Fsk::Bell202, Format::Sdmf, 0, -100, TCallerIdKind::FskBell202},
        {Fsk::Bell202, Format::Sdmf, -6, -40, TCallerIdKind::FskBell202},
        {Fsk::V23, Format::Mdmf, 0, -100, TCallerIdKind::FskV23},
        {Fsk::V23, Format::Mdmf, -12, -45, TCallerIdKind::FskV23},
        {Fsk::V23, Format::Mdmf, -16, -55, TCallerIdKind::FskV23},
        {Fsk::V23, Format::Sdmf, 0, -100, TCallerIdKind::FskV23},
        {Fsk::V23, Format::Sdmf, -6, -40, TCallerIdKind::FskV23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "fsk " << int(c.fsk) << " format " << int(c.format) << " gain " << c.gainDb
                                        << " dB noise " << c.noiseDbm0 << " dBm0");
        // The date field is month, day, hour and minute in two digits each, so "12150930" must
        // come out as date "12-15" and time "09:30".
        const CallerIdSignal::Message m{QStringLiteral("4957771234"), QStringLiteral("12150930"),
                                        QStringLiteral("PETROV A")};
        const TCallerId id = DecodeSamples(CallerIdSignal::FskMessage(c.fsk, c.format, m, c.gainDb, c.noiseDbm0));
        EXPECT_EQ(id.kind, c.kind);
        EXPECT_EQ(id.number.toStdString(), "4957771234");
        EXPECT_EQ(id.date.toStdString(), "12-15");
        EXPECT_EQ(id.time.toStdString(), "09:30");
        // The single-data format has no name field, so the name handed to the generator must come
        // back only with Mdmf.
        EXPECT_EQ(id.name.toStdString(), c.format == Format::Mdmf ? "PETROV A" : "");
    }
}

// The FSK receiver only hears what passes the decoder's gate: a message that begins right after speech (the
// recording started before the ring) is still read whole, in both standards and near the end of the FSK window.
TEST(CallerIdDecode, MessageAfterSpeechIsFound)
{
    const struct {
        Fsk fsk;
        double speechSeconds;
    } cases[] = {{Fsk::Bell202, 0.5}, {Fsk::V23, 2.0}, {Fsk::Bell202, 4.3}, {Fsk::V23, 7.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "fsk " << int(c.fsk) << " after " << c.speechSeconds << " s of speech");
        std::vector<int16_t> s;
        CallerIdSignal::AppendSpeech(s, c.speechSeconds, 7);
        const std::vector<int16_t> m = CallerIdSignal::FskMessage(
            c.fsk, Format::Mdmf, {QStringLiteral("4957771234"), QStringLiteral("12150930"), {}}, -10, -50);
        s.insert(s.end(), m.begin(), m.end());
        // The sound is now speech, message and the 3 s of speech DecodeSamples adds: in the last
        // row the message starts 7 s into the file and is not its end.
        const TCallerId id = DecodeSamples(s);
        EXPECT_EQ(id.kind, c.fsk == Fsk::V23 ? TCallerIdKind::FskV23 : TCallerIdKind::FskBell202);
        EXPECT_EQ(id.number.toStdString(), "4957771234");
    }
}

TEST(CallerIdDecode, DtmfDigitsGiveTheNumber)
{
    // Besides level and noise, the rows fix which keys survive: "*21#" is kept whole,
    // "A4957771234C" loses both letters and "D0#" comes out as "0".
    const struct {
        const char* digits;
        double gainDb;
        double noiseDbm0;
        const char* number;
    } cases[] = {
        {"84957771234", 0, -100, "84957771234"},
        {"84957771234", -15, -50, "84957771234"},
        {"84957771234", -20, -55, "84957771234"},
        {"*21#", -5, -45, "*21#"},
        {"A4957771234C", 0, -45, "4957771234"}, // a DTMF caller-ID string: the frame letters go
        {"D0#", 0, -100, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.digits << " gain " << c.gainDb << " noise " << c.noiseDbm0);
        const TCallerId id = DecodeSamples(CallerIdSignal::Dtmf(QString::fromLatin1(c.digits), c.gainDb, c.noiseDbm0));
        EXPECT_EQ(id.kind, TCallerIdKind::Dtmf);
        EXPECT_EQ(id.number.toStdString(), c.number);
    }
}

// The decoder stops listening for digits once the dialling is over (a long pause after the last digit): a
// number dialled with the usual hesitations is still read whole, and what is keyed much later in the call
// (a menu choice) is not part of it.
TEST(CallerIdDecode, DialledDigitsEndWithTheDialling)
{
    // The pauses are set from the decoder's own constant, so the rows stay on their side of the
    // limit if it changes: 1.5 s below it still gives "84957771234", 2 s above it leaves the "8"
    // alone.
    const double gap = TCallerIdDecoder::kDigitGapSeconds;
    const struct {
        double pause;
        const char* number;
    } cases[] = {
        {1.0, "84957771234"},
        {gap - 1.5, "84957771234"},
        {gap + 2.0, "8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pause " << c.pause << " s");
        std::vector<int16_t> s = CallerIdSignal::Dtmf(QStringLiteral("8"), -6, -50);
        // The pause is filled with speech, so the dialling has to end by the time since the last
        // digit and not by silence.
        CallerIdSignal::AppendSpeech(s, c.pause);
        const std::vector<int16_t> rest = CallerIdSignal::Dtmf(QStringLiteral("4957771234"), -6, -50);
        s.insert(s.end(), rest.begin(), rest.end());
        const TCallerId id = DecodeSamples(s);
        EXPECT_EQ(id.kind, TCallerIdKind::Dtmf);
        EXPECT_EQ(id.number.toStdString(), c.number);
    }
}

TEST(CallerIdDecode, SixteenBitFileAtAnotherRateIsResampled)
{
    std::vector<int16_t> s =
        CallerIdSignal::FskMessage(Fsk::V23, Format::Mdmf, {QStringLiteral("112"), {}, {}}, -3, -50);
    CallerIdSignal::AppendSpeech(s, 2);
    std::vector<float> in(s.size());
    // libsamplerate works on floats. Dividing by 32768 brings the 16-bit range into -1 to just
    // below 1, which is also what sf_write_float expects by default.
    for (size_t i = 0; i < s.size(); ++i)
        in[i] = s[i] / 32768.0f;
    const double ratio = 44100.0 / 8000.0;
    // 8000 input frames become 44100, a factor of 5.5125; the 16 spare frames leave room for
    // rounding.
    std::vector<float> out(size_t(double(in.size()) * ratio) + 16);
    SRC_DATA d{};
    d.data_in = in.data();
    d.input_frames = long(in.size());
    d.data_out = out.data();
    d.output_frames = long(out.size());
    d.src_ratio = ratio;
    ASSERT_EQ(src_simple(&d, SRC_SINC_MEDIUM_QUALITY, 1), 0);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("call44k.wav"));
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* sf = sf_open(QFile::encodeName(file).constData(), SFM_WRITE, &info);
    ASSERT_NE(sf, nullptr);
    // output_frames_gen is the count src_simple really produced; writing out.size() frames could
    // add unused zeros at the end.
    sf_write_float(sf, out.data(), d.output_frames_gen);
    sf_close(sf);

    TCallerId id;
    QString error;
    ASSERT_TRUE(CallerIdFile::Decode(file, &id, &error)) << error.toStdString();
    EXPECT_EQ(id.kind, TCallerIdKind::FskV23);
    EXPECT_EQ(id.number, QStringLiteral("112"));
}

TEST(CallerIdDecode, SoundWithoutSignallingGivesNothing)
{
    // There are no signalling samples here, only 25 s of speech that must not be taken for digits
    // or a message. Decode still has to succeed, as DecodeSamples checks: finding nothing is a
    // result and not an error.
    const TCallerId id = DecodeSamples({}, true, 25);
    EXPECT_FALSE(id.Found());
    EXPECT_TRUE(id.number.isEmpty());
    const QJsonObject json = QJsonDocument::fromJson(CallerIdJson(id).toUtf8()).object();
    EXPECT_EQ(json.value(QStringLiteral("number")).toString(), QString());
    EXPECT_EQ(json.value(QStringLiteral("kind")).toString(), QString());
}

TEST(CallerIdDecode, UnreadableFileIsAnError)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("not.wav"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file opens but has no usable header after the RIFF mark, so this failure comes from
    // reading the format; the missing file below covers the failure to open.
    f.write("RIFF garbage");
    f.close();
    TCallerId id;
    QString error;
    EXPECT_FALSE(CallerIdFile::Decode(file, &id, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(CallerIdFile::Decode(dir.filePath(QStringLiteral("missing.wav")), &id, &error));
}

TEST(CallerIdMessageParse, BrokenAndForeignMessagesAreRefused)
{
    // bytes holds the message type, the count of bytes that follow and the payload, without a
    // checksum. In the first row 0x09 covers eight date digits and the 'P' that marks a withheld
    // number; in the second, 0x80 wraps a field of type 0x04 and length 1 holding 'O'.
    const struct {
        std::vector<uint8_t> bytes;
        bool ok;
        const char* number;
        bool withheld;
    } cases[] = {
        {{0x04, 0x09, '1', '2', '1', '5', '0', '9', '3', '0', 'P'}, true, "", true},
        {{0x80, 0x03, 0x04, 0x01, 'O'}, true, "", true},
        {{0x80, 0x05, 0x02, 0x09, '1'}, false, "", false}, // field longer than the message
        {{0x04, 0x05, '1', '2', '1', '5', '0'}, false, "", false}, // shorter than its date
        {{0x06, 0x03, 0x42, 0x42, 0x42}, false, "", false}, // message waiting: no caller
        {{0x80, 0x09}, false, "", false}, // length byte disagrees
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "message type " << int(c.bytes[0]) << " size " << c.bytes.size());
        // A fresh id for each row lets the last two checks hold for refused messages too: they
        // must leave number empty and withheld false.
        TCallerId id;
        EXPECT_EQ(CallerIdMessage::Parse(c.bytes.data(), int(c.bytes.size()), &id), c.ok);
        EXPECT_EQ(id.number.toStdString(), c.number);
        EXPECT_EQ(id.withheld, c.withheld);
    }
}

} // namespace
