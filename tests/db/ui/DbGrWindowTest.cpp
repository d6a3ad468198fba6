// The database window's widget: sort by a header click with its mark, find text and time, delete after the
// question, the counts and the status line, and actions of other windows disabled with a hint until hooked.

#include "GridTestSupport.h"
#include "browser/Tfrm_SvDbGr.h"
#include "browser/Tfrm_SvFndCom.h"
#include "browser/ui/TDbGrWindow.h"
#include "config/Cfg.h"
#include "db/ui/TPVXDataGrid.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QTest>

class DbGrWindowTest : public GridTest {
protected:
    Tfrm_SvDbGr core;
    Tfrm_SvFndCom find;
    std::unique_ptr<TDbGrWindow> window;
    TPVXGridModel* model = nullptr;

    void SetUp() override
    {
        GridTest::SetUp();
        core.SortIndex = 0;
        window = std::make_unique<TDbGrWindow>(&core, find);
        window->SetTable(&list);
        model = window->Grid()->Model();
    }
    void TearDown() override
    {
        window.reset();
        GridTest::TearDown();
    }
    void clickHeader(int section) { Q_EMIT window->Grid()->horizontalHeader()->sectionClicked(section); }
};

TEST_F(DbGrWindowTest, HeaderClickSortsAndMarksTheSection)
{
    clickHeader(3);
    EXPECT_EQ(list.IndexName(), QStringLiteral("Chanel"));
    EXPECT_EQ(core.SortIndex, 3);
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("^Channel"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Date   Time"));
    EXPECT_EQ(cell(*model, 0, 3), QStringLiteral("1"));
    clickHeader(0); // the marker section: record order again
    EXPECT_EQ(list.CurrentIndex(), nullptr);
    EXPECT_EQ(core.SortIndex, 0);
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Channel"));
}

TEST_F(DbGrWindowTest, FindTextTimeAndDelete)
{
    find.Ask = [](QString& text) {
        text = QStringLiteral("Callback");
        return true;
    };
    window->Action(QStringLiteral("Act_DB_FindText"))->trigger();
    EXPECT_EQ(model->CurrentRow(), 5);
    core.AskTime = [](QTime& t) {
        t = QTime(7, 12);
        return true;
    };
    window->Action(QStringLiteral("Act_Db_FindTime"))->trigger();
    EXPECT_EQ(model->CurrentRow(), 2); // 37987.30 is 07:12

    QString asked;
    core.Confirm = [&](const QString& q) {
        asked = q;
        return false;
    };
    window->Action(QStringLiteral("Act_RecDel"))->trigger();
    EXPECT_EQ(asked, QStringLiteral("Are you sure to delete record(s)?"));
    EXPECT_EQ(model->RowCount(), 6);
    core.Confirm = [](const QString&) { return true; };
    window->Action(QStringLiteral("Act_RecDel"))->trigger();
    EXPECT_EQ(model->RowCount(), 5);
    EXPECT_EQ(window->ShownText(), QStringLiteral("Shown: 5"));
    window->SetAllCount(5);
    EXPECT_EQ(window->AllText(), QStringLiteral("All: 5"));
    core.ShowStatus(QStringLiteral("Packing is stoped"));
    EXPECT_EQ(window->StatusText(), QStringLiteral("Packing is stoped"));
}

TEST_F(DbGrWindowTest, ActionsOfOtherWindowsWaitWithAHint)
{
    QAction* play = window->Action(QStringLiteral("Act_RecPlay"));
    ASSERT_NE(play, nullptr);
    EXPECT_FALSE(play->isEnabled());
    EXPECT_TRUE(play->toolTip().contains(QStringLiteral("player"))) << qPrintable(play->toolTip());
    int played = 0;
    std::vector<uint32_t> playedRecords;
    core.SetPlayHook([&](TPVXTable& table, const std::vector<uint32_t>& recNos) {
        EXPECT_EQ(&table, &list);
        playedRecords = recNos;
        ++played;
    });
    EXPECT_TRUE(play->isEnabled());
    EXPECT_EQ(play->toolTip(), QStringLiteral("Play"));
    model->SetCurrentRow(2);
    model->MarkCurrentOnly();
    play->trigger();
    EXPECT_EQ(played, 1);
    EXPECT_EQ(playedRecords, std::vector<uint32_t>{model->RecNoOfRow(2)});
    // An empty day disables the record actions.
    model->SelectAll();
    core.Confirm = [](const QString&) { return true; };
    window->Action(QStringLiteral("Act_RecDel"))->trigger();
    EXPECT_EQ(model->RowCount(), 0);
    EXPECT_FALSE(window->Action(QStringLiteral("Act_DB_FindText"))->isEnabled());
    EXPECT_EQ(window->ShownText(), QStringLiteral("Shown: 0"));
}

TEST_F(DbGrWindowTest, ChannelBoxFiltersTheCoresListAndSortStays)
{
    // The window over the core's own list cursor, here on the test's table.
    core.tbl_Gr.SetDataSource(ds.get());
    core.tbl_Gr.SetActive(true);
    window->SetTable(&core.tbl_Gr);
    Cfg.nChnl = 4;
    window->Retranslate();
    ASSERT_EQ(window->ChannelBox()->count(), 5); // "All", 1..4
    clickHeader(1);
    Q_EMIT window->ChannelBox()->activated(1);
    EXPECT_EQ(core.ViewFilterText(), QStringLiteral("Chanel=1;"));
    EXPECT_EQ(comments(*model), (QStringList{"order 17", "Call"})); // sorted by start time
    EXPECT_EQ(window->ShownText(), QStringLiteral("Shown: 2"));
    EXPECT_EQ(window->AllText(), QStringLiteral("All: 6"));
    // A call of channel 1 arrives: it appears in its place; one of channel 2 does not.
    append({1, 37987.6, "later"});
    append({2, 37987.7, "other"});
    core.RefreshView(true);
    EXPECT_EQ(comments(*model), (QStringList{"order 17", "later", "Call"}));
    Q_EMIT window->ChannelBox()->activated(0);
    EXPECT_EQ(model->RowCount(), 8);
    window->SetTable(nullptr);
    core.tbl_Gr.SetDataSource(nullptr);
}
