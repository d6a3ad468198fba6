// sorvactl export: the three formats write what the export core writes, a folder gets the default names, and a
// row the ring has overwritten since is refused.

#include "ExportTestSupport.h"
#include "../tools/SorvactlProcess.h"
#include "pack/ExportNames.h"
#include "kernel/TZnIniFile.h"

namespace {

// Runs the export command on a table and a packed ring built by the test, then compares exit codes
// and files with results computed in the test itself. Calls are packed into a channel's ring
// first, then a table row is made that points at them, and only then is the command started. The
// ring position, length and channel in the row must match what was packed, since the command finds
// the sound through them.
class ExportCommand : public ExportTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the configuration is written into its root folder. A
        // failed assertion here keeps the test body from running.
        ExportTest::SetUp();
        ASSERT_TRUE(WriteAll(root + QStringLiteral("Sorva_VX.CFQ"), ReaderConfig()));
    }
};

TEST_F(ExportCommand, FormatsWriteWhatTheCoreWritesUnderTheDefaultNames)
{
    const QByteArray call = SyntheticSpeech::Make(8000 * 12, 4);
    const qint64 len = PackCall(3, call, 1, 10);
    ASSERT_GT(len, 0);
    const QDateTime start(QDate(2026, 12, 14), QTime(9, 5, 7));
    const QString table = MakeTable({{.channel = 3,
                                      .start = start,
                                      .startPos = 10,
                                      .lenPos = len,
                                      .telNo = QStringLiteral("2345"),
                                      .comment = QStringLiteral("order")}});
    const QString reference = root + QStringLiteral("reference.wav");
    // Positions count records of 1024 bytes, so the row's start 10 becomes byte offset 10240.
    ASSERT_TRUE(UnpackToWav(RunFolders()->rings[3], RingRecords, 10 * 1024, reference).ok);

    const QString out = root + QStringLiteral("out/");
    QDir().mkpath(out);
    // The names differ by their endings, so all three exports fit in one folder. Start time and
    // channel are zero-padded: 9:05:07 on channel 3 gives 09h05m07s and Ch=03.
    const struct {
        const char* format;
        TExportFormat kind;
        const char* name;
    } formats[] = {
        {"wav", TExportFormat::Wav, "Sorvane - 14.12.2026 09h05m07s - Ch=03.WAV"},
        {"mp3wav", TExportFormat::Mp3Wav, "Sorvane - 14.12.2026 09h05m07s - Ch=03.mp3.WAV"},
        {"mp3", TExportFormat::Mp3, "Sorvane - 14.12.2026 09h05m07s - Ch=03.mp3"},
    };
    for (const auto& f : formats) {
        const SorvactlResult r = RunSorvactl({QStringLiteral("export"), table, QStringLiteral("0"), out,
                                              QStringLiteral("--format"), QString::fromLatin1(f.format)});
        ASSERT_EQ(r.code, 0) << f.format << ": " << r.err.toStdString();
        const QString file = out + QString::fromUtf8(f.name);
        ASSERT_TRUE(QFileInfo::exists(file)) << f.format << ": " << FilesIn(out).join(QLatin1Char('|')).toStdString();
        const QString expected = root + QStringLiteral("expected.") + QString::fromLatin1(f.format);
        // The tags repeat the row's start, channel, number and comment; different values would
        // change the bytes of a tagged file. For WAV the reference itself is the expected file.
        ASSERT_TRUE(ConvertExport(f.kind, reference, f.kind == TExportFormat::Wav ? reference : expected,
                                  TMp3Tags{start, 3, QStringLiteral("2345"), QStringLiteral("order")})
                        .ok);
        EXPECT_EQ(ReadAll(file), ReadAll(f.kind == TExportFormat::Wav ? reference : expected)) << f.format;
    }
    // Exactly three files also shows that no export left an extra one behind.
    EXPECT_EQ(FilesIn(out).size(), 3);

    // An unknown format ends with code 2, unlike the refused row in the next test, which ends with
    // code 1.
    EXPECT_EQ(RunSorvactl({QStringLiteral("export"), table, QStringLiteral("0"), out, QStringLiteral("--format"),
                           QStringLiteral("ogg")})
                  .code,
              2);
}

// The state file says the ring has gone past the row: the export is refused with the reason, and no file is made.
TEST_F(ExportCommand, ARowTheRingHasOverwrittenIsRefused)
{
    const QByteArray call = SyntheticSpeech::Make(8000 * 5, 4);
    const qint64 len = PackCall(1, call, 0, 0);
    ASSERT_GT(len, 0);
    const QString table = MakeTable({{.channel = 1, .start = QDateTime::currentDateTime(), .lenPos = len}});
    // The state file as the pipeline writes it: a channel's position counts once it has packed (lastPack).
    const auto writeState = [](qint64 packPos) {
        TZnIniFile state(RunFolders()->dbDir + QStringLiteral("Pack.PAR"), TZnIniFile::Kind::Generated);
        return state.WriteDateTime(QStringLiteral("lastPack"), QStringLiteral("Chnl1"), 46000.5)
            && state.WriteString(QStringLiteral("packPos"), QStringLiteral("Chnl1"), QString::number(packPos));
    };
    // The row starts at record 0, so a position 5 records beyond the ring's size means that its
    // beginning has been written over.
    ASSERT_TRUE(writeState(RingRecords + 5));
    const QString wav = root + QStringLiteral("x.wav");
    const SorvactlResult r = RunSorvactl({QStringLiteral("export"), table, QStringLiteral("0"), wav});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("overwritten"))) << r.err.toStdString();
    // The target must not exist even as an empty or partial file.
    EXPECT_FALSE(QFileInfo::exists(wav));
    // Now the position stands right at the end of the call, with nothing written over, and the
    // same command succeeds.
    ASSERT_TRUE(writeState(len));
    EXPECT_EQ(RunSorvactl({QStringLiteral("export"), table, QStringLiteral("0"), wav}).code, 0);
    // Past the 44-byte WAV header the samples equal the original call byte for byte.
    EXPECT_EQ(ReadAll(wav).mid(44), call);
}

} // namespace
