// The pack tuning's core: the size panel's figures, a trial with each pack method, the source never touched,
// damaged sources, OK and Cancel, and the two play toggles.

#include "PackTestUtil.h"
#include "config/Cfg.h"
#include "pack/Tfrm_SvTune.h"
#include "support/TestSound.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sndfile.h>

namespace {

QByteArray hashOf(const QString& file)
{
    return QCryptographicHash::hash(ReadAll(file), QCryptographicHash::Sha256);
}

class TuneFixture : public ::testing::Test {
protected:
    TuneFixture()
    {
        Cfg.WavDir = dir.path() + QStringLiteral("/Wav/");
        QDir().mkpath(Cfg.WavDir);
        tune.Method = 1;
        tune.Prepare();
    }
    ~TuneFixture() override { tune.CloseWindow(); }

    // The source of the window: 100000 samples of speech-like sound in an 8-bit mono WAV file (100044 bytes).
    void writeSource() { ASSERT_TRUE(WriteSoundBytes(tune.SourceFile, SyntheticSpeech::Make(100000, 7))); }

    QTemporaryDir dir;
    Tfrm_SvTune tune;
};

} // namespace

TEST(TuneSizeTexts, PanelFigures)
{
    const struct {
        qint64 source, packed;
        const char *sourceText, *packedText, *ratioText;
    } cases[] = {
        {100044, 12544, "100044", "12544 = 13%.", "7.98 times"},
        {100044, 100068, "100044", "100068 = 100%.", "1.00 times"},
        {45, 89, "45", "89 = 198%.", "0.51 times"},
        {1000, 1, "1000", "1 = 0%.", "1000.00 times"},
        {0, 12544, "***", "12544", ""},
        {100044, 0, "100044", "***", ""},
    };
    for (const auto& c : cases) {
        const TTuneSizeTexts t = TuneSizeTexts(c.source, c.packed);
        EXPECT_EQ(t.source, QLatin1String(c.sourceText)) << c.source << " / " << c.packed;
        EXPECT_EQ(t.packed, QLatin1String(c.packedText)) << c.source << " / " << c.packed;
        EXPECT_EQ(t.ratio, QLatin1String(c.ratioText)) << c.source << " / " << c.packed;
    }
    // Halves go to the even neighbour: 1.125 is 112.5 hundredths.
    EXPECT_EQ(TuneRatioText(1.125), QStringLiteral("1.12"));
    EXPECT_EQ(TuneRatioText(1.135), QStringLiteral("1.14"));
}

TEST_F(TuneFixture, ExampleSizesGiveTheirFigures)
{
    // A source of 100044 bytes next to a packed file of 12544 bytes, as the panel shows them.
    writeSource();
    ASSERT_EQ(QFileInfo(tune.SourceFile).size(), 100044);
    ASSERT_TRUE(WriteAll(tune.PackedFile, QByteArray(12544, 'p')));
    tune.SetSourceFile(tune.SourceFile);
    EXPECT_EQ(tune.SourSizeText, QStringLiteral("100044"));
    EXPECT_EQ(tune.PackSizeText, QStringLiteral("12544 = 13%."));
    EXPECT_EQ(tune.ComprText, QStringLiteral("7.98 times"));
    EXPECT_DOUBLE_EQ(tune.Ratio, 100044.0 / 12544.0);
}

TEST_F(TuneFixture, EveryPackMethodTunes)
{
    writeSource();
    const QByteArray samples = ReadAll(tune.SourceFile).mid(44);
    for (int method = 0; method <= 5; ++method) {
        SCOPED_TRACE(method);
        tune.Method = method;
        ASSERT_TRUE(tune.Start()) << tune.ErrorText.toStdString();
        EXPECT_TRUE(tune.ErrorText.isEmpty()) << tune.ErrorText.toStdString();
        const qint64 packed = QFileInfo(tune.PackedFile).size();
        ASSERT_GT(packed, 0);
        EXPECT_DOUBLE_EQ(tune.Ratio, 100044.0 / double(packed));
        EXPECT_EQ(tune.SourSizeText, QStringLiteral("100044"));
        EXPECT_TRUE(tune.PackSizeText.startsWith(QString::number(packed) + QStringLiteral(" = ")));
        EXPECT_EQ(tune.ComprText, TuneRatioText(tune.Ratio) + QStringLiteral(" times"));
        // The result is the whole sound again, 8-bit mono at 8000 samples per second.
        const QByteArray result = ReadAll(tune.ResultFile);
        ASSERT_EQ(result.size(), 100044);
        EXPECT_EQ(qFromLittleEndian<quint32>(result.constData() + 24), 8000u);
        if (method == 0) {
            EXPECT_EQ(result.mid(44), samples);
        } else if (method == 1) {
            EXPECT_LT(tune.Ratio, 100044.0 / 1000.0); // a picture-coded trial still holds the sound
        }
    }
    // A source at another rate and width is taken as the recorder's sound first.
    ASSERT_TRUE(WriteTestSound(tune.SourceFile, {{2.0, 0.5, 0.0}}, 44100, 1, SF_FORMAT_PCM_16));
    tune.Method = 1;
    ASSERT_TRUE(tune.Start()) << tune.ErrorText.toStdString();
    EXPECT_EQ(QFileInfo(tune.ResultFile).size(), 44 + 16000);
}

TEST_F(TuneFixture, SourceChosenAsResultStaysUntouched)
{
    writeSource();
    const QByteArray before = hashOf(tune.SourceFile);
    tune.SetResultFile(tune.SourceFile);
    ASSERT_TRUE(tune.Start()) << tune.ErrorText.toStdString();
    EXPECT_EQ(tune.ResultFile, Cfg.WavDir + QStringLiteral("~source.WAV"));
    EXPECT_EQ(tune.PackedFile, Cfg.WavDir + QStringLiteral("~source.s7w"));
    EXPECT_EQ(QFileInfo(tune.ResultFile).size(), 100044);
    EXPECT_EQ(hashOf(tune.SourceFile), before);
    // Closing deletes the trial's files and nothing else.
    tune.CloseWindow();
    EXPECT_FALSE(QFileInfo::exists(tune.ResultFile));
    EXPECT_FALSE(QFileInfo::exists(tune.PackedFile));
    EXPECT_EQ(hashOf(tune.SourceFile), before);
}

TEST_F(TuneFixture, MissingSourceShowsQuestionMarks)
{
    EXPECT_FALSE(tune.Start());
    EXPECT_EQ(tune.SourSizeText, QStringLiteral("???"));
    EXPECT_EQ(tune.PackSizeText, QStringLiteral("???"));
    EXPECT_EQ(tune.ComprText, QStringLiteral("???"));
}

TEST_F(TuneFixture, DamagedSourceIsReportedAndKeepsTheRatio)
{
    QByteArray wav;
    {
        writeSource();
        wav = ReadAll(tune.SourceFile);
    }
    QByteArray noData = wav.left(36); // "RIFF", "WAVE" and "fmt " without the data chunk
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"text", QByteArray("just some words, no sound\n")},
        {"header only", wav.left(30)},
        {"no data chunk", noData},
        {"empty", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteAll(tune.SourceFile, c.bytes));
        qint32 q = 55, x = 32;
        double k = 2.5;
        tune.ShowModal = [&] {
            EXPECT_FALSE(tune.Start());
            EXPECT_EQ(tune.ComprText, QStringLiteral("Error"));
            EXPECT_FALSE(tune.ErrorText.isEmpty());
            EXPECT_FALSE(QFileInfo::exists(tune.PackedFile));
            return true; // OK after the failed trial
        };
        ASSERT_TRUE(tune.Tune(1, q, x, k));
        EXPECT_EQ(q, 55);
        EXPECT_EQ(x, 32);
        EXPECT_EQ(k, 2.5);
    }
    // A folder where the source should be.
    QFile::remove(tune.SourceFile);
    ASSERT_TRUE(QDir().mkpath(tune.SourceFile));
    EXPECT_FALSE(tune.Start());
    EXPECT_EQ(tune.ComprText, QStringLiteral("Error"));
    EXPECT_FALSE(tune.ErrorText.isEmpty());
}

TEST_F(TuneFixture, OkWritesBackAndCancelLeavesTheChannel)
{
    writeSource();
    const int ch = 5;
    Cfg.Pack_Meth[ch] = 1;
    Cfg.Pack_QF[ch] = 90;
    Cfg.Pack_XF[ch] = 32;
    Cfg.Pack_K[ch] = -1.0;
    double measured = 0;
    bool accept = false;
    tune.ShowModal = [&] {
        EXPECT_EQ(tune.Quality, 90);
        tune.SetQuality(40);
        EXPECT_TRUE(tune.Start()) << tune.ErrorText.toStdString();
        measured = tune.Ratio;
        return accept;
    };
    // Cancel after a successful trial: nothing changes, the trial's files are gone.
    EXPECT_FALSE(tune.TuneChannel(ch));
    EXPECT_EQ(Cfg.Pack_QF[ch], 90);
    EXPECT_EQ(Cfg.Pack_XF[ch], 32);
    EXPECT_EQ(Cfg.Pack_K[ch], -1.0);
    EXPECT_FALSE(QFileInfo::exists(tune.PackedFile));
    EXPECT_FALSE(QFileInfo::exists(tune.ResultFile));
    EXPECT_TRUE(QFileInfo::exists(tune.SourceFile));
    // OK: the quality, the echo width and the measured ratio go back.
    accept = true;
    EXPECT_TRUE(tune.TuneChannel(ch));
    EXPECT_EQ(Cfg.Pack_QF[ch], 40);
    EXPECT_EQ(Cfg.Pack_XF[ch], 32);
    EXPECT_GT(measured, 1.0);
    EXPECT_EQ(Cfg.Pack_K[ch], measured);
    // Without a window nothing is shown and nothing changes.
    tune.ShowModal = nullptr;
    EXPECT_FALSE(tune.TuneChannel(ch));
    EXPECT_EQ(Cfg.Pack_QF[ch], 40);
}

TEST_F(TuneFixture, FieldsKeepTheirLimits)
{
    const struct {
        int q, x, expectQ, expectX;
    } cases[] = {{0, 8, 1, 16}, {101, 4096, 100, 2048}, {50, 64, 50, 64}};
    for (const auto& c : cases) {
        tune.SetQuality(c.q);
        tune.SetEchoWidth(c.x);
        EXPECT_EQ(tune.Quality, c.expectQ) << c.q;
        EXPECT_EQ(tune.EchoWidth, c.expectX) << c.x;
    }
}

TEST_F(TuneFixture, PlayTogglesReleaseEachOther)
{
    writeSource();
    ASSERT_TRUE(tune.Start());
    QStringList played;
    int stops = 0;
    bool refuse = false;
    tune.PlayFile = [&](const QString& file, QString* error) {
        if (refuse) {
            *error = QStringLiteral("no device");
            return false;
        }
        played << file;
        return true;
    };
    tune.StopPlaying = [&] { ++stops; };

    tune.SetSourcePlaying(true);
    EXPECT_TRUE(tune.SourceDown);
    EXPECT_EQ(played, QStringList{tune.SourceFile});
    tune.SetResultPlaying(true);
    EXPECT_FALSE(tune.SourceDown);
    EXPECT_TRUE(tune.ResultDown);
    EXPECT_EQ(played.last(), tune.ResultFile);
    EXPECT_EQ(stops, 1);
    // The end of the sound releases both.
    tune.PlaybackEnded();
    EXPECT_FALSE(tune.SourceDown);
    EXPECT_FALSE(tune.ResultDown);
    // Releasing a toggle stops.
    tune.SetSourcePlaying(true);
    tune.SetSourcePlaying(false);
    EXPECT_FALSE(tune.SourceDown);
    EXPECT_EQ(stops, 2);
    // "Start" stops what plays first.
    tune.SetResultPlaying(true);
    ASSERT_TRUE(tune.Start());
    EXPECT_FALSE(tune.ResultDown);
    EXPECT_EQ(stops, 3);
    // A file that cannot be played leaves the toggle up and says why.
    refuse = true;
    tune.SetResultPlaying(true);
    EXPECT_FALSE(tune.ResultDown);
    EXPECT_EQ(tune.ErrorText, QStringLiteral("no device"));
    // Without a player neither toggle stays down.
    tune.PlayFile = nullptr;
    tune.SetSourcePlaying(true);
    EXPECT_FALSE(tune.SourceDown);
    EXPECT_FALSE(tune.ErrorText.isEmpty());
}

TEST_F(TuneFixture, NewSourceDropsTheLastTrial)
{
    writeSource();
    ASSERT_TRUE(tune.Start());
    const QString other = Cfg.WavDir + QStringLiteral("other.wav");
    ASSERT_TRUE(WriteSoundBytes(other, SyntheticSpeech::Make(50000, 3)));
    tune.SetSourceFile(other);
    EXPECT_EQ(tune.SourceFile, other);
    EXPECT_EQ(tune.SourSizeText, QStringLiteral("50044"));
    EXPECT_EQ(tune.PackSizeText, QStringLiteral("***"));
    EXPECT_EQ(tune.ComprText, QStringLiteral("??"));
    EXPECT_FALSE(QFileInfo::exists(tune.PackedFile));
    EXPECT_FALSE(QFileInfo::exists(tune.ResultFile));
}
