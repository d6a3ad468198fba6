// The database window's day view beside the pack pipeline: which data source shows a day, the view and its
// marks at the new-day alarm, and the view reopened at the end of the run.

#include "config/ConfigFixture.h"

#include "browser/Tfrm_SvDbGr.h"
#include "db/RecordSchema.h"
#include "db/TPVXDataSource.h"
#include "db/TPVXGridModel.h"
#include "pack/Tfrm_SvPack.h"
#include "platform/clock/TClock.h"
#include "kernel/OleDate.h"
#include "search/TCallIndexer.h"

#include <QDateTime>
#include <QFileInfo>

#include <memory>

namespace {

const QDate Monday(2024, 3, 11);

class DbGrDayView : public ConfigFixture {
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        EditRunFolders([&](TRunFolders& f) { f.dbDir = home_ + QStringLiteral("db/"); });
        EditRunFolders([&](TRunFolders& f) {
            f.channels = 5;
        }); // the channels of the rows of these tests, their sound still in the rings
        EditRunFolders([&](TRunFolders& f) { f.ringRecords.fill(10240); });
        wallMs_ = QDateTime(Monday, QTime(23, 59, 58)).toMSecsSinceEpoch();
        clock_.SetWallSource([this] { return wallMs_; });
        window_ = std::make_unique<Tfrm_SvDbGr>();
        pack_ = std::make_unique<Tfrm_SvPack>(window_->Store().PackParts(), nullptr, &clock_);
        window_->Store().SetPacking(pack_.get());
        pack_->SetDataSource(&window_->ds_Main);
        QObject::connect(pack_.get(), &Tfrm_SvPack::NewDayStarting, [this] { window_->NewDayStarting(); });
        QObject::connect(pack_.get(), &Tfrm_SvPack::NewDayStarted,
                         [this](const QDate& ended, const QDate& today) { window_->NewDayStarted(ended, today); });
        window_->ViewInUse = [this] { return inUse_; };
        window_->CheckDrive = [](const QString&, bool, QString*) { return true; };
        window_->Grid.SetTable(&window_->tbl_Gr);
        // Today's table open for appending with three rows, the view on it.
        ASSERT_TRUE(pack_->OpenDayTable(Monday));
        for (int ch = 1; ch <= 3; ++ch)
            appendRow(pack_->PackTable(), ch);
        ASSERT_TRUE(window_->OpenDayView(Monday));
    }

    void TearDown() override
    {
        // The reverse of SetUp: the pipeline holds a pointer to the window's ds_Main and signals
        // into the window, so it must not outlive it.
        pack_.reset();
        window_.reset();
        ConfigFixture::TearDown();
    }

    static void appendRow(TZnEdTbl& table, int channel)
    {
        table.Append();
        table.SetFieldValue(QStringLiteral("Chanel"), TVariant(channel));
        table.Post();
    }

    // A day table of another day with one row per channel 1..channels: a 30 s call at 10:00 + channel minutes.
    static void writeDayTable(const QDate& day, int channels)
    {
        TPVXDataSource ds;
        RecordSchema::Define(ds.DefFields());
        ds.SetDatabaseName(RunFolders()->dbDir);
        ds.SetTableName(RecordSchema::DayTableName(day));
        ds.Open();
        TZnEdTbl t;
        t.SetDataSource(&ds);
        t.SetActive(true);
        for (int ch = 1; ch <= channels; ++ch) {
            t.Append();
            t.SetFieldValue(QStringLiteral("Chanel"), TVariant(ch));
            t.SetFieldValue(QStringLiteral("StartTime"), TVariant(ToOleDate(QDateTime(day, QTime(10, ch)))));
            t.SetFieldValue(QStringLiteral("LenTime"), TVariant(30 / 86400.0));
            t.Post();
        }
        t.SetActive(false);
        ds.Close();
    }

    // The alarm second of the new day (00:00:01).
    void crossMidnight()
    {
        wallMs_ = QDateTime(Monday.addDays(1), QTime(0, 0, 1, 200)).toMSecsSinceEpoch();
        // The alarm is checked by hand, and 1.2 seconds past midnight still lies in its second.
        // The change of day is done when Check returns, so the table's day can be tested at once.
        ASSERT_TRUE(pack_->NewFilesAlarm().Check());
        ASSERT_EQ(pack_->TableDay(), Monday.addDays(1));
    }

    QString viewTable() const { return window_->tbl_Gr.DataSource()->TableName(); }

    TClock clock_;
    qint64 wallMs_ = 0;
    std::unique_ptr<Tfrm_SvDbGr> window_;
    std::unique_ptr<Tfrm_SvPack> pack_;
    bool inUse_ = false;
    int changes_ = 0; // FiltersChanged heard
};

TEST_F(DbGrDayView, NewDayWhileThePlayerUsesTheViewKeepsTheEndedDayAndItsMarks)
{
    inUse_ = true;
    TPVXGridModel& grid = window_->Grid;
    ASSERT_EQ(grid.RowCount(), 3);
    // Marks are held by record number, not by row. The first and third rows leave a gap, so a mark
    // that moved to a neighbour would be noticed.
    const std::vector<uint32_t> marked{grid.RecNoOfRow(0), grid.RecNoOfRow(2)};
    grid.MarkRecNos(marked);
    crossMidnight();
    EXPECT_EQ(viewTable(), TZnEdTbl::DayTableName(Monday));
    // The view has left ds_Main for a source of its own, because the pipeline needs ds_Main for
    // the new day. The rows and marks must survive that change.
    EXPECT_EQ(window_->tbl_Gr.DataSource(), &window_->ds_View);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(window_->SelectedDate, Monday);
    EXPECT_EQ(grid.MarkedRecNos(), marked);
    // The pipeline writes the new day meanwhile; a second check within the alarm second changes nothing.
    EXPECT_EQ(window_->ds_Main.TableName(), TZnEdTbl::DayTableName(Monday.addDays(1)));
    EXPECT_TRUE(pack_->NewFilesAlarm().Check());
    EXPECT_EQ(viewTable(), TZnEdTbl::DayTableName(Monday));
    EXPECT_EQ(grid.MarkedRecNos(), marked);
}

TEST_F(DbGrDayView, NewDayWithTheViewIdleFollowsThePipelineToTheNewDay)
{
    // Set only so that its loss can be seen: a record number of the ended day means nothing in the
    // new day's table.
    window_->Grid.MarkRecNos({window_->Grid.RecNoOfRow(1)});
    crossMidnight();
    EXPECT_EQ(window_->tbl_Gr.DataSource(), &window_->ds_Main);
    EXPECT_EQ(viewTable(), TZnEdTbl::DayTableName(Monday.addDays(1)));
    // The new day's table has been opened but nothing has been appended to it yet.
    EXPECT_EQ(window_->Grid.RowCount(), 0);
    EXPECT_EQ(window_->SelectedDate, Monday.addDays(1));
    EXPECT_EQ(window_->Grid.MarkCount(), 0);
}

TEST_F(DbGrDayView, NewDayLeavesAViewOfAnotherDayAlone)
{
    // Sunday's table is opened just to give it a row to show and mark. Monday's is then opened
    // again, so that the pipeline stands on the current day when midnight comes.
    pack_->OpenDayTable(Monday.addDays(-1));
    appendRow(pack_->PackTable(), 5);
    ASSERT_TRUE(pack_->OpenDayTable(Monday));
    ASSERT_TRUE(window_->OpenDayView(Monday.addDays(-1)));
    window_->Grid.MarkRecNos({window_->Grid.RecNoOfRow(0)});
    // Even with the view in use, the alarm has nothing to keep here, as the day shown is not the
    // one that ends.
    inUse_ = true;
    crossMidnight();
    EXPECT_EQ(viewTable(), TZnEdTbl::DayTableName(Monday.addDays(-1)));
    EXPECT_EQ(window_->SelectedDate, Monday.addDays(-1));
    EXPECT_EQ(window_->Grid.MarkCount(), 1);
}

TEST_F(DbGrDayView, ExitReturnsToMainModeAndReopensTheSelectedDay)
{
    window_->DbMode = TDbMode::Backup;
    window_->tbl_Gr.Close();
    window_->SelectedDate = Monday;
    window_->ReopenAtExit();
    EXPECT_EQ(window_->DbMode, TDbMode::Main);
    EXPECT_TRUE(window_->tbl_Gr.Active());
    EXPECT_EQ(window_->tbl_Gr.DataSource(), &window_->ds_Main);
    EXPECT_EQ(window_->tbl_Gr.RecordCount(), 3);
}

} // namespace

namespace {

// A call found by "Search all days" opens its day with its row current, also when a filter hid it.
TEST_F(DbGrDayView, AFoundCallOpensItsDayWithItsRowCurrent)
{
    const QDate day = Monday.addDays(-3);
    writeDayTable(day, 4);
    window_->SetChannelFilter(1);
    ASSERT_TRUE(window_->OpenCall(TDbMode::Main, day, 2));
    EXPECT_EQ(window_->SelectedDate, day);
    ASSERT_GE(window_->Grid.CurrentRow(), 0);
    EXPECT_EQ(window_->Grid.RecNoOfRow(window_->Grid.CurrentRow()), 2u);
    EXPECT_TRUE(window_->ChannelFilter.isEmpty()) << "the filter that hid it is lifted";
    EXPECT_FALSE(window_->OpenCall(TDbMode::Main, day, 9)) << "a record that is not there";
    EXPECT_FALSE(window_->OpenCall(TDbMode::Main, day.addDays(-1), 0)) << "a day without a table";
}

// A found call that the channel or the time filter hides: both are lifted, and the core says so, so that the
// window's channel box and time switch show the list as it now stands.
TEST_F(DbGrDayView, OpeningAHiddenCallLiftsTheFiltersAndSaysSo)
{
    const QDate day = Monday.addDays(-3);
    writeDayTable(day, 4); // record 2: channel 3 at 10:03
    QObject::connect(window_.get(), &Tfrm_SvDbGr::FiltersChanged, [this] { ++changes_; });
    struct Case {
        const char* what;
        int channel;
        bool timeOn;
        QTime from, to;
    };
    const Case cases[] = {
        {"another channel", 1, false, {}, {}},
        {"a time of day before it", 0, true, QTime(9, 0), QTime(9, 59)},
        {"both", 2, true, QTime(11, 0), QTime(12, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window_->SetChannelFilter(c.channel);
        window_->SetTimeFilter(c.timeOn, c.from.isValid() ? c.from : QTime(0, 0),
                               c.to.isValid() ? c.to : QTime(23, 59, 59));
        changes_ = 0;
        ASSERT_TRUE(window_->OpenCall(TDbMode::Main, day, 2));
        EXPECT_GE(changes_, 1);
        EXPECT_EQ(window_->ChannelEntry, 0);
        EXPECT_TRUE(window_->ChannelFilter.isEmpty());
        EXPECT_FALSE(window_->TimeOn);
        EXPECT_EQ(window_->Grid.RecNoOfRow(window_->Grid.CurrentRow()), 2u);
    }
    // A call the filters let through leaves them as they are.
    window_->SetChannelFilter(3);
    changes_ = 0;
    ASSERT_TRUE(window_->OpenCall(TDbMode::Main, day, 2));
    EXPECT_EQ(changes_, 0);
    EXPECT_EQ(window_->ChannelEntry, 3);
}

// The run's call index hears of the view's own edits and deletes through the recording store at once: a search
// finds the new words as soon as the index has taken the change, long before its next look at the stamps.
TEST_F(DbGrDayView, EditsAndDeletesInTheViewReachTheCallIndexAtOnce)
{
    const QDate day = Monday.addDays(-1);
    writeDayTable(day, 3);
    ASSERT_TRUE(window_->OpenDayView(day));
    TCallIndexer index(TCallFolders{RunFolders()->dbDir, {}, {}});
    index.SetCheckInterval(3600 * 1000); // the stamps are not looked at again within the test
    index.Start();
    ASSERT_TRUE(index.WaitIdle(30000));
    window_->Store().Ledger().SetCallIndex(&index);
    const auto found = [&index, &day](const QString& text) {
        EXPECT_TRUE(index.WaitIdle(30000));
        TCallQuery q;
        q.from = ToOleDate(QDateTime(day, QTime(0, 0)));
        q.to = ToOleDate(QDateTime(day.addDays(1), QTime(0, 0)));
        q.text = text;
        std::vector<uint32_t> recNos;
        for (const TCallHit& h : index.Query(q).hits)
            recNos.push_back(h.row.recNo);
        return recNos;
    };
    TPVXGridModel& grid = window_->Grid;
    ASSERT_EQ(found({}), (std::vector<uint32_t>{0, 1, 2})) << "the rows of the day, read at the index's start";

    const int comment = grid.ColumnOfField(QStringLiteral("Comment"));
    ASSERT_GT(comment, 0);
    const int row = grid.RowOfRecNo(1);
    QString why;
    ASSERT_TRUE(grid.CommitText(row, comment, QStringLiteral("needle valve"), &why)) << why.toStdString();
    EXPECT_EQ(found(QStringLiteral("needle")), std::vector<uint32_t>{1});
    ASSERT_TRUE(grid.CommitText(row, comment, QStringLiteral("pressure drop"), &why)) << why.toStdString();
    EXPECT_TRUE(found(QStringLiteral("needle")).empty()) << "the old words are gone";
    EXPECT_EQ(found(QStringLiteral("pressure")), std::vector<uint32_t>{1});

    grid.MarkRecNos({0, 1});
    grid.DeleteMarked();
    EXPECT_EQ(found({}), std::vector<uint32_t>{2});
    EXPECT_TRUE(found(QStringLiteral("pressure")).empty());
    window_->Store().Ledger().SetCallIndex(nullptr);
}

} // namespace
