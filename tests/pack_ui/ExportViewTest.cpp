// The export windows over their core: the progress window shows the step in the user's language, and its Stop
// ends the export with the partial file removed.

#include "ExportTestSupport.h"
#include "browser/Tfrm_SvDbGr.h"
#include "controls/ui/TWait.h"
#include "db/TPVXGridModel.h"
#include "i18n/LangState.h"
#include "i18n/TDict.h"
#include "pack/Tfrm_SvToWav.h"
#include "pack/ui/TExportView.h"
#include "support/ExportDialogsStub.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Runs the export core under its real window view, with a dialog stub laid over the view so that a
// test can answer the dialogs or act in the middle of an export. Sound is packed first, and the
// position it yields goes into a table row that the export reads back. One test drives the core
// directly and presses Stop from inside a progress call; the other starts from the database
// window's marked rows.
class ExportView : public ExportTest {
protected:
    // The dictionary outlives a test, and the progress test ends in language 1, which would
    // otherwise carry over into later tests.
    void TearDown() override { Dict().SetLanguage(0); }
};

TEST_F(ExportView, ProgressWindowShowsTheStepAndStopEndsTheExport)
{
    Dict().UseDictionary(QLatin1String(kLanguageFileName));
    const qint64 len = PackCall(1, SyntheticSpeech::Make(8000 * 60 * 5, 3), 1, 0);
    ASSERT_GT(len, 0);
    MakeTable({{.channel = 1, .start = QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)), .lenPos = len}});
    TPVXDataSource ds;
    ds.SetDatabaseName(RunFolders()->dbDir);
    // The table is named by month, day and two-digit year, so 14 December 2026 gives 12.14.26.
    ds.SetTableName(QStringLiteral("12.14.26.cds"));
    ds.SetReadOnly(true);
    ds.Open();

    const struct {
        int language;
        const char* title;
        const char* status;
    } cases[] = {
        {0, "Sorvane-VX - Converting to WAV", "Record unpacking"},
        {1, "Sorvane-VX - Преобразование в WAV", "Распаковка записи"},
    };
    for (const auto& c : cases) {
        Dict().SetLanguage(c.language);
        Tfrm_SvToWav core;
        TExportView view(core, nullptr, {}, {});
        TExportDialogsStub dialogs(core); // over the view's, passing everything on
        QString title, status;
        dialogs.OnProgressMove = [&](qint64 part, qint64 whole) {
            // Passed on first, so that the window already shows this step when its texts are read
            // below.
            dialogs.Before->ProgressMove(part, whole);
            TWaitWindow* window = view.Progress().Window();
            // If step 2 never comes with the window visible, both strings stay empty and the
            // comparisons below fail.
            if (part == 2 && window->isVisible()) {
                title = window->windowTitle();
                status = window->StatusPanel()->text();
                QTest::mouseClick(window->StopButton(), Qt::LeftButton);
            }
        };
        // The click on Stop happens inside this call, so the checks after it see the finished
        // state.
        EXPECT_EQ(core.ExportSelection(ds, {0}, TExportFormat::Wav, false), 0);
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        EXPECT_EQ(status, QString::fromUtf8(c.status));
        EXPECT_TRUE(core.StopSelection) << "Stop ends the selection";
        EXPECT_FALSE(view.Progress().Window()->isVisible());
        EXPECT_TRUE(FilesIn(Cfg.WavDir).isEmpty());
    }
}

// "Export as WAV" and "Export as MP3" of the database window run the export over its marked rows: one save
// dialog, the rest under their default names in the chosen folder, the plain MP3 format when its filter is chosen.
TEST_F(ExportView, TheDatabaseWindowsExportRunsOverItsMarkedRows)
{
    const qint64 len = PackCall(2, SyntheticSpeech::Make(8000 * 3, 4), 0, 0);
    ASSERT_GT(len, 0);
    const QDate day(2026, 12, 14);
    MakeTable({{.channel = 2, .start = QDateTime(day, QTime(9, 0, 0)), .lenPos = len},
               {.channel = 2, .start = QDateTime(day, QTime(9, 1, 0)), .lenPos = len}});
    Tfrm_SvDbGr database;
    database.CheckDrive = [](const QString&, bool, QString*) { return true; };
    database.Grid.SetTable(&database.tbl_Gr);
    ASSERT_TRUE(database.OpenDayView(day));
    Tfrm_SvToWav core;
    TExportView view(
        core, &database, [](int) { return qint64(-1); }, [] { return QString(); });
    int asked = 0;
    TExportFormat chosenFormat = TExportFormat::Mp3Wav;
    TExportDialogsStub dialogs(core);
    dialogs.OnAskFile = [&](const QString& folder, const QString& name, TExportFormat& format, QString& chosen) {
        ++asked;
        // A WAV request keeps its format; any other takes the one set by the test, as if picked in
        // the filter.
        if (format != TExportFormat::Wav)
            format = chosenFormat;
        // Joined without a separator, so the folder has to end with one.
        chosen = folder + name;
        return true;
    };
    database.Grid.SelectAll();
    EXPECT_TRUE(database.ExportSelected(0));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(FilesIn(Cfg.WavDir),
              QStringList({QStringLiteral("Sorvane - 14.12.2026 09h00m00s - Ch=02.WAV"),
                           QStringLiteral("Sorvane - 14.12.2026 09h01m00s - Ch=02.WAV")}));
    EXPECT_EQ(database.Grid.MarkCount(), 1) << "the marks are cleared to the current row";

    chosenFormat = TExportFormat::Mp3;
    // The first export left one row marked, so both must be marked again to get two files.
    database.Grid.SelectAll();
    EXPECT_TRUE(database.ExportSelected(1));
    EXPECT_EQ(asked, 2);
    // The filter leaves out the two WAV files still there from the first export.
    EXPECT_EQ(FilesIn(Cfg.WavDir).filter(QStringLiteral(".mp3")).size(), 2);
}

} // namespace
