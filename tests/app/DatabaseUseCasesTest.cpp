// The database window's use cases without a screen: where the rows' sound is looked for (ExportPlacesOf),
// "Play" over calls packed into their rings, and "&CallerID" when no window shows its messages.

#include "../pack/ExportTestSupport.h"
#include "TestApp.h"
#include "browser/CallerIdFromDatabase.h"
#include "browser/RecordPlaces.h"
#include "browser/Tfrm_SvDbGr.h"
#include "browser/Tfrm_SvNuv.h"
#include "pack/Tfrm_SvToWav.h"
#include "player/PlayFromDatabase.h"
#include "player/Tfrm_SvPlr.h"

#include <QDate>

#include <memory>

namespace {

// Drives the database window's parts directly, with no screen and no server, and checks what they
// return or write. Two of the tests pack a call into a ring, write a day table whose rows carry
// the packed length, open it in the window with the rows marked, and hand the window to the code
// under test. The other test needs no table and checks only how places are derived from the
// window's mode.
QByteArray Speech(int seconds)
{
    QByteArray bytes(seconds * 8000, '\0');
    // Silence and tone take turns every 4000 samples, half a second at 8000 a second, so each
    // second starts silent. In the tone the level flips every 40 samples, which makes 100 Hz:
    // sample 4000 gives 128 - 50 = 78, sample 4040 gives 178, and samples 0 to 3999 stay at the
    // midpoint 128.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(128 + ((i / 40) % 2 ? 50 : -50) * ((i / 4000) % 2));
    return bytes;
}

class DatabaseUseCases : public ExportTest {
protected:
    const QDate day{2026, 12, 14};
    // Held by pointer because the window may be built only after TestApp() has run, which ShowDay
    // sees to; it stays null in a test that never calls ShowDay.
    std::unique_ptr<Tfrm_SvDbGr> database;

    // The day of the calls shown in the database window, every row marked.
    void ShowDay(const std::vector<Call>& calls)
    {
        TestApp();
        MakeTable(calls);
        database = std::make_unique<Tfrm_SvDbGr>();
        // The drive check is replaced by one that agrees to every path, so opening the day depends
        // only on the table just made.
        database->CheckDrive = [](const QString&, bool, QString*) { return true; };
        database->Grid.SetTable(&database->tbl_Gr);
        ASSERT_TRUE(database->OpenDayView(day));
        database->Grid.SelectAll();
    }

    void TearDown() override
    {
        // The grid holds a pointer to the window's own table, so it is detached before the window
        // goes. The window in turn goes before the base class clears up.
        if (database)
            database->Grid.SetTable(nullptr);
        database.reset();
        ExportTest::TearDown();
    }

    // Reads the journal of the current date, not of the fixture's fixed day; a journal that cannot
    // be opened reads as empty text.
    QString journal() const
    {
        QFile f(DayJournalFileName(QDate::currentDate()));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

TEST_F(DatabaseUseCases, PlacesFollowTheWindowsModeAndClientMode)
{
    struct Case {
        const char* what;
        TDbMode dbMode;
        bool client;
        const char* folder;
        const char* tableFolder;
        bool ringPositions;
    } cases[] = {
        {"main database", TDbMode::Main, false, "/data/db/", "/data/db/", true},
        {"a folder without its slash gets one", TDbMode::Backup, false, "/bk/2026.12.14", "/bk/2026.12.14/", true},
        {"archive", TDbMode::Archive, false, "/arc/", "/arc/", true},
        {"client mode: the rings are the server's", TDbMode::Main, true, "/srv/db/", "/srv/db/", false},
    };
    Tfrm_SvDbGr db;
    // Ten times the channel, so that the 30 expected for channel 3 shows that this very function
    // was passed through with its argument.
    const std::function<qint64(int)> ring = [](int ch) { return qint64(ch * 10); };
    for (const Case& c : cases) {
        db.DbMode = c.dbMode;
        db.ClientMode = c.client;
        TPVXDataSource ds;
        ds.SetDatabaseName(QString::fromLatin1(c.folder));
        const TExportPlaces places = ExportPlacesOf(db, ds, ring, [] { return QStringLiteral("/arc/snd/"); });
        EXPECT_EQ(places.dbMode, c.dbMode) << c.what;
        EXPECT_EQ(places.tableFolder, QString::fromLatin1(c.tableFolder)) << c.what;
        EXPECT_EQ(places.archiveFolder, QStringLiteral("/arc/snd/")) << c.what;
        // An assertion, not an expectation: the call below must not be reached with an empty
        // function.
        ASSERT_EQ(bool(places.ringWritePos), c.ringPositions) << c.what;
        if (c.ringPositions) {
            EXPECT_EQ(places.ringWritePos(3), 30) << c.what;
        }
    }
    // The last case left client mode on.
    db.ClientMode = false;
    EXPECT_TRUE(ExportPlacesOf(db, TPVXDataSource(), nullptr, nullptr).archiveFolder.isEmpty())
        << "no archive known: no archive folder";
}

TEST_F(DatabaseUseCases, PlayPlaysWhatItFindsAndNamesEachRecordItCannot)
{
    // Packed before the table is made, because the row needs the packed length.
    const qint64 len = PackCall(1, Speech(2), 0, 0);
    ASSERT_GT(len, 0);
    // The second row has no packed sound: nothing can be played from it.
    ShowDay({{.channel = 1, .start = QDateTime(day, QTime(9, 0)), .lenPos = len},
             {.channel = 2, .start = QDateTime(day, QTime(9, 5)), .lenPos = 0}});
    Tfrm_SvPlr player;
    player.PlayDevice = QStringLiteral("null");
    Tfrm_SvToWav toWav;
    TPlayFromDatabase play(player, toWav);
    const TExportPlaces places = ExportPlacesOf(
        *database, *database->tbl_Gr.DataSource(), [](int) { return qint64(-1); }, nullptr);

    const QStringList problems = play.Play(database->tbl_Gr, database->SelectedRecNos(), places);
    ASSERT_EQ(problems.size(), 1) << problems.join(u'\n').toStdString();
    // Records are counted from 0 here, so "record 1" is the second row, the one with a length of
    // 0.
    EXPECT_EQ(problems[0], QStringLiteral("record 1: the row has no packed sound"));
    // One unplayable record does not stop the others: of the two marked, the first still makes a
    // series of one.
    EXPECT_EQ(player.SeriesCount, 1);
    EXPECT_TRUE(player.FileOpen);
    EXPECT_EQ(toWav.Places.tableFolder, places.tableFolder) << "the export's play variant looks in the same places";
    EXPECT_TRUE(
        TPlayFromDatabase::ProblemsText(problems).startsWith(QStringLiteral("Some records cannot be played:\n")));
    player.CloseWindow();
}

TEST_F(DatabaseUseCases, CallerIdWithoutAWindowOrAServerSaysSoInTheJournal)
{
    // An address with no bus behind it keeps the lookup from reaching a real service in the
    // session of whoever runs the tests.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/sorva-test-bus");
    const qint64 len = PackCall(1, Speech(1), 0, 0);
    ASSERT_GT(len, 0);
    ShowDay({{.channel = 1, .start = QDateTime(day, QTime(9, 0)), .lenPos = len},
             {.channel = 1, .start = QDateTime(day, QTime(9, 1)), .lenPos = len}});
    // Two marks to begin with, or the single mark expected after the run would prove nothing.
    ASSERT_EQ(database->Grid.MarkCount(), 2);
    Tfrm_SvNuv nuv;
    int placesAsked = 0;
    TCallerIdFromDatabase lookup(*database, nuv, [&](const TPVXDataSource& ds) {
        ++placesAsked;
        return ExportPlacesOf(*database, ds, nullptr, nullptr);
    });
    const std::optional<TNuvLookupEnd> end = lookup.Run();
    // Removed before the result is checked, so that a failed assertion there cannot leave the
    // address to later tests.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(*end, TNuvLookupEnd::NotInstalled);
    // The places are asked for once per run, not once per marked row.
    EXPECT_EQ(placesAsked, 1);
    EXPECT_EQ(database->Grid.MarkCount(), 1) << "the marks are cleared to the current row";
    // Only the first line of the message is looked for, so the check does not depend on how the
    // journal stores the line breaks.
    EXPECT_TRUE(journal().contains(Tfrm_SvNuv::NotInstalledText().section(u'\n', 0, 0))) << journal().toStdString();

    // Nothing to look up: nothing happens.
    database->Grid.SetTable(nullptr);
    database->tbl_Gr.SetActive(false);
    // An empty result means that no lookup took place, unlike NotInstalled, which is the end of
    // one that was tried.
    EXPECT_FALSE(lookup.Run().has_value());
}

} // namespace
