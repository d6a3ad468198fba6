// sorvactl pack / unpack run as a process.

#include "signal/SyntheticSpeech.h"
#include "pack/TVXAcm.h"
#include "pack/TWavHeader.h"
#include "pack/TWavPack.h"
#include "SorvactlProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <vector>

namespace {

using Result = SorvactlResult;

// Runs sorvactl pack and unpack as child processes on files in a temporary folder and checks the
// exit code, the error text and the bytes written. The inputs are made in the test process:
// speech-like WAV files, a stereo tone, a ring with a recording in it, and damaged or unsuitable
// files. The successful cases go through a full round trip, so the unpacked sound can be compared
// with the samples that went in. The failing cases check the message and, for some, that no output
// file is left.
Result sorvactl(const QStringList& args)
{
    return RunSorvactl(args);
}

// A file that cannot be opened gives an empty array, so a missing output shows up as a failed
// comparison in the caller.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An 8 kHz 8-bit mono WAV of speech-like sound.
QByteArray writeSpeechWav(const QString& path, qint64 samples)
{
    // One byte is one sample, and the samples are returned for comparison after the round trip.
    // The function returns a value, so it can use EXPECT but not ASSERT, which needs a void
    // function.
    QByteArray speech = SyntheticSpeech::Make(samples, 21);
    TVXAcm acm;
    acm.SetPcmData(speech.data(), qint32(speech.size()));
    EXPECT_EQ(acm.SaveWav(path), 0);
    return speech;
}

class PackCommand : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
};

} // namespace

TEST_F(PackCommand, EveryMethodPacksAndUnpacksTo8000HzOfTheSameLength)
{
    const QByteArray speech = writeSpeechWav(path("in.wav"), 100000);
    for (int method = 0; method <= 5; ++method) {
        SCOPED_TRACE(method);
        const QString packed = path(QString("m%1.s7w").arg(method));
        const QString wav = path(QString("m%1.wav").arg(method));
        Result r = sorvactl({"pack", path("in.wav"), packed, "--method", QString::number(method)});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(readAll(packed).left(4), "S7w0");
        r = sorvactl({"unpack", packed, wav});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        TWavHeader h(wav);
        EXPECT_EQ(h.SamplesPerSec(), 8000u);
        EXPECT_EQ(h.DataSize(), 100000u);
        // The samples start after the 44-byte WAV header.
        const QByteArray back = readAll(wav).mid(44);
        ASSERT_EQ(back.size(), 100000);
        // Method 0 has to give back every byte; the other methods lose detail, so they are held to
        // a minimum signal-to-noise ratio instead.
        if (method == 0)
            EXPECT_EQ(back, speech);
        else
            EXPECT_GT(SyntheticSpeech::SegmentalSnr(speech, back), 8);
    }
}

TEST_F(PackCommand, AnyWavIsConvertedTo8kHzMonoFirst)
{
    // 1 s of a 440 Hz tone at 44.1 kHz, 16-bit stereo.
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* sf = sf_open(QFile::encodeName(path("cd.wav")).constData(), SFM_WRITE, &info);
    ASSERT_NE(sf, nullptr);
    // Two interleaved shorts make a frame. Both channels carry the same value, so mixing them to
    // mono by averaging keeps the level of the tone.
    std::vector<short> frames(44100 * 2);
    for (int i = 0; i < 44100; ++i)
        frames[size_t(2 * i)] = frames[size_t(2 * i + 1)] = short(12000 * std::sin(2 * M_PI * 440 * i / 44100.0));
    sf_writef_short(sf, frames.data(), 44100);
    sf_close(sf);

    Result r = sorvactl({"pack", path("cd.wav"), path("cd.s7w"), "--method", "0"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = sorvactl({"unpack", path("cd.s7w"), path("cd8k.wav")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    TWavHeader h(path("cd8k.wav"));
    EXPECT_EQ(h.SamplesPerSec(), 8000u);
    EXPECT_EQ(h.DataSize(), 8000u);
    // Still the 440 Hz tone of about 47 (12000 / 256) steps around 128: 880 crossings of the middle a second.
    const QByteArray back = readAll(path("cd8k.wav")).mid(44);
    int peak = 0;
    int crossings = 0;
    for (int i = 1; i < back.size(); ++i) {
        // 8-bit WAV samples are unsigned around 128, while char may be signed; without the cast,
        // values from 128 up could turn negative.
        peak = std::max(peak, std::abs(int(quint8(back[i])) - 128));
        crossings += (quint8(back[i - 1]) < 128) != (quint8(back[i]) < 128);
    }
    EXPECT_NEAR(peak, 47, 2);
    EXPECT_NEAR(crossings, 880, 20);
}

TEST_F(PackCommand, RecordingInAPackedRingAtAPosition)
{
    const QByteArray speech = SyntheticSpeech::Make(70000, 5);
    QFile src(path("VAS01.BUF"));
    ASSERT_TRUE(src.open(QIODevice::WriteOnly));
    src.write(speech);
    src.close();
    {
        QFile ring(path("01.pkc"));
        ASSERT_TRUE(ring.open(QIODevice::WriteOnly));
        ring.write(QByteArray(200 * 1024, '\0'));
    }
    TWavPack pack;
    pack.src_CBRec = 1;
    pack.src_Freq = 8000;
    // At full size the 70000 bytes from byte 153600 would end at 223600, past the ring's 204800,
    // so the recording has to go on at the start of the ring and the unpacker has to follow it
    // there.
    ASSERT_TRUE(pack.Start(path("VAS01.BUF"), 0, 0, speech.size(), 0, path("01.pkc"), 150 * 1024, 90, 32, 1, 200, 0));
    // The last-block question comes after Append, so the final block is written before the loop
    // ends.
    do {
        ASSERT_TRUE(pack.LoadNextBlock());
        pack.PackBlock();
        ASSERT_TRUE(pack.Append());
    } while (!pack.IsLastBlock());

    Result r = sorvactl({"unpack", path("01.pkc"), path("ring.wav"), "--pos", QString::number(150 * 1024)});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(readAll(path("ring.wav")).mid(44), speech);
    // The same recording again, now with the ring length given rather than left to the tool.
    r = sorvactl(
        {"unpack", path("01.pkc"), path("ring2.wav"), "--ring-records", "200", "--pos", QString::number(150 * 1024)});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
}

TEST_F(PackCommand, ClearErrors)
{
    writeSpeechWav(path("in.wav"), 5000);
    QFile text(path("text.wav"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("this is not a wave file");
    text.close();
    ASSERT_EQ(sorvactl({"pack", path("in.wav"), path("ok.s7w"), "--method", "0"}).code, 0);
    // One changed byte leaves the S7w0 mark at the start intact, so the file is still taken as
    // packed and fails only at its block.
    QByteArray damaged = readAll(path("ok.s7w"));
    damaged[24 + 4] = char(0x55); // the raw block now declares another length
    QFile d(path("damaged.s7w"));
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    d.write(damaged);
    d.close();

    // Code 1 goes with input files that are missing or hold the wrong data, 2 with arguments that
    // are absent, unknown or out of range, including a position beyond the file.
    struct Case {
        const char* what;
        QStringList args;
        int code;
        const char* message;
    } cases[] = {
        {"not a WAV file", {"pack", path("text.wav"), path("x.s7w"), "--method", "1"}, 1, "is not a WAV file"},
        {"missing file", {"pack", path("none.wav"), path("x.s7w"), "--method", "1"}, 1, "does not exist"},
        {"no method", {"pack", path("in.wav"), path("x.s7w")}, 2, "--method"},
        {"method out of range", {"pack", path("in.wav"), path("x.s7w"), "--method", "6"}, 2, "--method"},
        {"quality out of range",
         {"pack", path("in.wav"), path("x.s7w"), "--method", "1", "--quality", "101"},
         2,
         "--quality"},
        {"unknown option", {"pack", path("in.wav"), path("x.s7w"), "--speed", "1"}, 2, "unknown option"},
        {"no S7w0 at the position", {"unpack", path("ok.s7w"), path("p.wav"), "--pos", "7"}, 1, "S7w0"},
        {"damaged block", {"unpack", path("damaged.s7w"), path("d.wav")}, 1, "damaged block"},
        {"position past the end", {"unpack", path("ok.s7w"), path("p.wav"), "--pos", "99999999"}, 2, "--pos"},
    };
    for (const auto& c : cases) {
        const Result r = sorvactl(c.args);
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << c.what << ": " << r.err.toStdString();
        // Exactly one line: a second message or a usage text after the error would fail here.
        EXPECT_EQ(r.err.count('\n'), 1) << c.what << ": " << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(path("p.wav")));
    EXPECT_FALSE(QFile::exists(path("d.wav"))); // a partly unpacked file is not left behind
}

// A FIFO, a folder or a device given as the input of pack or unpack is refused at once, named for what it is.
TEST_F(PackCommand, InputThatIsNoFileIsNamedForWhatItIs)
{
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so the
    // tool has to look at the kind of file first.
    const QString fifo = path("fifo.wav");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(path("folder.wav")));
    // The link has to be judged by its target; /dev/zero has no end, so reading it through would
    // not finish.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("device.wav")));
    const std::pair<QString, QString> inputs[] = {
        {fifo, "a FIFO"}, {path("folder.wav"), "a directory"}, {path("device.wav"), "a device"}};
    for (const auto& [in, kind] : inputs) {
        for (const char* command : {"pack", "unpack"}) {
            SCOPED_TRACE(std::string(command) + " " + in.toStdString());
            QStringList args{QLatin1String(command), in, path("out.any")};
            // Without a method, pack would stop with a usage error, code 2, and the check of the
            // input would go untested.
            if (QLatin1String(command) == QLatin1String("pack"))
                args << QStringLiteral("--method") << QStringLiteral("0");
            const Result r = sorvactl(args);
            EXPECT_EQ(r.code, 1);
            EXPECT_TRUE(r.err.contains(QStringLiteral("'%1' is not a regular file (it is %2)").arg(in, kind)))
                << r.err.toStdString();
        }
    }
}
