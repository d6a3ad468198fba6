// The export of a selection of rows as the database window runs it, with the dialogs replaced by scripted
// answers: one save dialog per export, default names for the rest, the replace question, rows that fail among
// rows that export, the MP3 worker, the play variant, and Stop in the progress window.

#include "ExportTestSupport.h"
#include "pack/Tfrm_SvToWav.h"
#include "kernel/TTM.h"
#include "support/ExportDialogsStub.h"
#include "support/FullVolume.h"

namespace {

class ExportSelection : public ExportTest {
protected:
    std::unique_ptr<TPVXDataSource> ds;
    Tfrm_SvToWav exporter;
    TExportDialogsStub dialogs{exporter};
    int asked = 0;
    QString answer; // the save dialog's answer ("" cancels)
    TExportFormat answerFormat = TExportFormat::Mp3Wav;
    QStringList questions;
    bool replace = false;
    QStringList errors;

    void SetUp() override
    {
        ExportTest::SetUp();
        dialogs.OnAskFile = [this](const QString& folder, const QString& name, TExportFormat& format, QString& chosen) {
            ++asked;
            EXPECT_EQ(folder, Cfg.WavDir);
            EXPECT_TRUE(name.startsWith(QStringLiteral("Sorvane - "))) << name.toStdString();
            if (format != TExportFormat::Wav)
                format = answerFormat;
            chosen = answer;
            return !answer.isEmpty();
        };
        dialogs.OnAskReplace = [this](const QString& question) {
            questions << question;
            return replace;
        };
        dialogs.OnShowError = [this](const QString&, const QString& line1, const QString&) { errors << line1; };
    }

    // Opens the table of the calls for the export.
    void Open(const std::vector<Call>& calls)
    {
        MakeTable(calls);
        ds = std::make_unique<TPVXDataSource>();
        ds->SetDatabaseName(RunFolders()->dbDir);
        ds->SetTableName(QStringLiteral("12.14.26.cds"));
        ds->SetReadOnly(true);
        ds->Open();
    }

    int Export(const std::vector<uint32_t>& rows, TExportFormat format, bool play = false)
    {
        exporter.AskTarget = !play;
        return exporter.ExportSelection(*ds, rows, format, play);
    }

    static QDateTime At(int h, int m, int s) { return QDateTime(QDate(2026, 12, 14), QTime(h, m, s)); }
};

// Three rows as WAV: one save dialog; "call.mp3" becomes "call.mp3.WAV"; the other two go into the chosen
// folder under their default names; the export folder follows; the journal names each record.
TEST_F(ExportSelection, ThreeRowsAskOnceAndFollowTheChosenFolder)
{
    const QByteArray call = SyntheticSpeech::Make(8000 * 3, 2);
    const qint64 len = PackCall(1, call, 0, 0);
    ASSERT_GT(len, 0);
    Open({{.channel = 1, .start = At(9, 5, 7), .lenPos = len},
          {.channel = 1, .start = At(9, 6, 0), .lenPos = len},
          {.channel = 1, .start = At(10, 0, 1), .lenPos = len}});
    const QString chosen = root + QStringLiteral("chosen/");
    QDir().mkpath(chosen);
    answer = chosen + QStringLiteral("call.mp3");
    EXPECT_EQ(Export({0, 1, 2}, TExportFormat::Wav), 3);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Cfg.WavDir, chosen);
    EXPECT_EQ(
        FilesIn(chosen),
        QStringList({QStringLiteral("Sorvane - 14.12.2026 09h06m00s - Ch=01.WAV"),
                     QStringLiteral("Sorvane - 14.12.2026 10h00m01s - Ch=01.WAV"), QStringLiteral("call.mp3.WAV")}));
    EXPECT_EQ(ReadAll(chosen + QStringLiteral("call.mp3.WAV")).mid(44), call);
    const QString journal = QString::fromUtf8(ReadAll(DayJournalFileName(QDate::currentDate())));
    EXPECT_EQ(journal.count(QStringLiteral("Converting to WAV record \"")), 3) << journal.toStdString();
    EXPECT_TRUE(journal.contains(QStringLiteral(" Channel-1\""))) << journal.toStdString();

    // Again: each file exists; declining skips only that row, accepting replaces it.
    asked = 0;
    answer = chosen + QStringLiteral("call.wav");
    replace = false;
    EXPECT_EQ(Export({1, 2}, TExportFormat::Wav), 1);
    EXPECT_EQ(questions.size(), 1) << "the chosen call.wav is new; only the second row's file exists";
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].endsWith(QStringLiteral("Ch=01.WAV\" already exists. Do you want to replace it?")))
        << questions[0].toStdString();
    replace = true;
    answer = chosen + QStringLiteral("call.mp3");
    EXPECT_EQ(Export({0}, TExportFormat::Wav), 1);
    EXPECT_EQ(questions.size(), 2);

    // Cancelling the save dialog ends the whole selection.
    answer.clear();
    EXPECT_EQ(Export({0, 1, 2}, TExportFormat::Wav), 0);
    EXPECT_TRUE(exporter.StopSelection);
}

// Rows without sound among rows with sound: each failing row leaves no file and the next row still exports; MP3
// export shows the unpacking message for the failing rows, WAV export none.
TEST_F(ExportSelection, FailingRowsLeaveNoFileAndTheNextRowStillExports)
{
    const QByteArray call = SyntheticSpeech::Make(8000 * 4, 6);
    const qint64 len = PackCall(1, call, 3, 200);
    ASSERT_GT(len, 0);
    ASSERT_GT(PackCall(2, call, 1, 0), 0);
    DamageFirstBlock(2, 2000, '\x00');
    Open({{.channel = 1, .start = At(8, 0, 0), .startPos = 200, .lenPos = len},
          {.channel = 1, .start = At(8, 1, 0), .startPos = 20, .lenPos = len}, // no header there
          {.channel = 2, .start = At(8, 2, 0), .startPos = 0, .lenPos = len}, // damaged block
          {.channel = 4, .start = At(8, 3, 0), .startPos = 0, .lenPos = len}, // no ring file
          {.channel = 1, .start = At(8, 4, 0), .startPos = 200, .lenPos = len}}); // overwritten by then
    exporter.Places.ringWritePos = [&](int ch) { return ch == 1 ? 200 + len : -1; };
    for (TExportFormat format : {TExportFormat::Wav, TExportFormat::Mp3Wav}) {
        errors.clear();
        QDir(Cfg.WavDir).removeRecursively();
        dialogs.OnAskFile = nullptr; // default names in the export folder
        EXPECT_EQ(exporter.ExportSelection(*ds, {1, 2, 3, 0}, format, false), 1) << int(format);
        EXPECT_EQ(FilesIn(Cfg.WavDir).size(), 1) << FilesIn(Cfg.WavDir).join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(FilesIn(Cfg.WavDir)[0].startsWith(QStringLiteral("Sorvane - 14.12.2026 08h00m00s")));
        EXPECT_EQ(errors.size(), format == TExportFormat::Wav ? 0 : 3);
        if (!errors.isEmpty()) {
            EXPECT_EQ(errors[0], QStringLiteral("Record unpacking is impossible!"));
        }
    }
    // The ring has gone past the first row: it is refused with the reason in the journal.
    exporter.Places.ringWritePos = [&](int) { return 200 + RingRecords; };
    EXPECT_EQ(exporter.ExportSelection(*ds, {4}, TExportFormat::Wav, false), 0);
    EXPECT_TRUE(exporter.LastError.contains(QStringLiteral("overwritten"))) << exporter.LastError.toStdString();
    const QString journal = QString::fromUtf8(ReadAll(DayJournalFileName(QDate::currentDate())));
    EXPECT_TRUE(journal.contains(QStringLiteral("Export failed: "))) << journal.toStdString();
}

// A full export folder fails that row only: the next, smaller one fits and exports; nothing partial stays.
TEST_F(ExportSelection, AFullFolderFailsOnlyTheRowThatDoesNotFit)
{
    TFullVolume volume(512 * 1024);
    ASSERT_TRUE(volume.Valid());
    if (!volume.IsTmpfs())
        GTEST_SKIP() << "needs a small tmpfs (root)";
    const qint64 big = PackCall(1, SyntheticSpeech::Make(8000 * 90, 1), 0, 0);
    const qint64 small = PackCall(2, SyntheticSpeech::Make(8000 * 10, 1), 0, 0);
    ASSERT_GT(big, 0);
    ASSERT_GT(small, 0);
    Open({{.channel = 1, .start = At(7, 0, 0), .lenPos = big}, {.channel = 2, .start = At(7, 5, 0), .lenPos = small}});
    Cfg.WavDir = volume.Path();
    dialogs.OnAskFile = nullptr;
    EXPECT_EQ(exporter.ExportSelection(*ds, {0, 1}, TExportFormat::Wav, false), 1);
    EXPECT_EQ(FilesIn(volume.Path()), QStringList{QStringLiteral("Sorvane - 14.12.2026 07h05m00s - Ch=02.WAV")});
}

// MP3 export through the worker: the files and their names; the plain format chosen in the save dialog holds for
// the whole selection; the scratch file stays in the temporary folder.
TEST_F(ExportSelection, Mp3ExportRunsOnTheWorkerAndKeepsTheChosenFormat)
{
    const QByteArray call = SyntheticSpeech::Make(8000 * 6, 8);
    const qint64 len = PackCall(3, call, 4, 0);
    ASSERT_GT(len, 0);
    Open({{.channel = 3, .start = At(9, 5, 7), .lenPos = len}, {.channel = 3, .start = At(9, 7, 0), .lenPos = len}});
    answer = Cfg.WavDir + QStringLiteral("Sorvane - 14.12.2026 09h05m07s - Ch=03.mp3.WAV");
    EXPECT_EQ(Export({0, 1}, TExportFormat::Mp3Wav), 2);
    EXPECT_EQ(FilesIn(Cfg.WavDir),
              QStringList({QStringLiteral("Sorvane - 14.12.2026 09h05m07s - Ch=03.mp3.WAV"),
                           QStringLiteral("Sorvane - 14.12.2026 09h07m00s - Ch=03.mp3.WAV")}));
    EXPECT_TRUE(QFileInfo::exists(Tfrm_SvToWav::Mp3TempFile()));
    EXPECT_GT(Mpg123Samples(exporter.Written[0]), call.size());

    answerFormat = TExportFormat::Mp3;
    answer = root + QStringLiteral("plain/first");
    QDir().mkpath(root + QStringLiteral("plain"));
    EXPECT_EQ(Export({0, 1}, TExportFormat::Mp3Wav), 2);
    EXPECT_EQ(FilesIn(root + QStringLiteral("plain")),
              QStringList({QStringLiteral("Sorvane - 14.12.2026 09h07m00s - Ch=03.mp3"), QStringLiteral("first.mp3")}));
    EXPECT_FALSE(TM().Running(TWorkerKind::Mp3));
}

// The play variant asks nothing and unpacks into the play folder.
TEST_F(ExportSelection, PlayUnpacksIntoThePlayFolderWithoutAsking)
{
    const qint64 len = PackCall(2, SyntheticSpeech::Make(8000 * 2, 3), 2, 0);
    ASSERT_GT(len, 0);
    Open({{.channel = 2, .start = At(12, 0, 0), .lenPos = len}, {.channel = 2, .start = At(12, 1, 0), .lenPos = len}});
    // The command given again while the export runs (events are dispatched meanwhile) does nothing.
    int nested = -1;
    dialogs.OnProgressMove = [&](qint64, qint64) {
        if (nested < 0)
            nested = exporter.ExportSelection(*ds, {0, 1}, TExportFormat::Wav, false);
    };
    EXPECT_EQ(Export({0, 1}, TExportFormat::Mp3Wav, true), 2);
    EXPECT_EQ(nested, 0);
    EXPECT_FALSE(exporter.Busy());
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(FilesIn(Cfg.TmpPlay_Dir),
              QStringList({QStringLiteral("Sorvane - 14.12.2026 12h00m00s - Ch=02.WAV"),
                           QStringLiteral("Sorvane - 14.12.2026 12h01m00s - Ch=02.WAV")}));
}

// Stop in the progress window, during unpacking and during the MP3 coding: the record's file is removed, the
// worker has ended, and the rest of the selection is not exported.
TEST_F(ExportSelection, StopEndsTheRecordAndTheSelection)
{
    const qint64 len = PackCall(1, SyntheticSpeech::Make(8000 * 60 * 10, 5), 1, 0);
    ASSERT_GT(len, 0);
    Open({{.channel = 1, .start = At(6, 0, 0), .lenPos = len}, {.channel = 1, .start = At(6, 30, 0), .lenPos = len}});
    dialogs.OnAskFile = nullptr;
    for (TExportFormat format : {TExportFormat::Wav, TExportFormat::Mp3Wav, TExportFormat::Mp3}) {
        QString phase;
        dialogs.OnProgressStatus = [&phase](const QString& text) { phase = text; };
        // Stop is pressed once the step of the test has made some progress.
        const bool duringCoding = format != TExportFormat::Wav;
        dialogs.OnProgressMove = [&, duringCoding](qint64 part, qint64 whole) {
            const bool coding = phase == QStringLiteral("Converting to MP3");
            if (coding == duringCoding && part > 0 && part < whole)
                exporter.CancelRequested = true;
        };
        EXPECT_EQ(exporter.ExportSelection(*ds, {0, 1}, format, false), 0) << int(format);
        EXPECT_TRUE(exporter.StopSelection);
        EXPECT_FALSE(TM().Running(TWorkerKind::Mp3));
        EXPECT_TRUE(FilesIn(Cfg.WavDir).isEmpty()) << FilesIn(Cfg.WavDir).join(QLatin1Char('|')).toStdString();
    }
}

} // namespace
