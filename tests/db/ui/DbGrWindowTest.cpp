// The database window's widget: sort by a header click with its mark, find text and time, delete after the
// question, the counts and the status line, and actions of other windows disabled with a hint until hooked.

#include "GridTestSupport.h"
#include "DbGrDialogsStub.h"
#include "FindCommentDialogStub.h"
#include "browser/Tfrm_SvDbGr.h"
#include "browser/Tfrm_SvFndCom.h"
#include "browser/ui/TDbGrWindow.h"
#include "config/Cfg.h"
#include "db/ui/TPVXDataGrid.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

class DbGrWindowTest : public GridTest {
protected:
    Tfrm_SvDbGr core;
    Tfrm_SvFndCom find;
    std::unique_ptr<TDbGrWindow> window;
    TPVXGridModel* model = nullptr;
    std::unique_ptr<TDbGrDialogsStub> dialogs_; // the test's answers, over the window's dialogs

    TDbGrDialogsStub& dialogs()
    {
        if (!dialogs_)
            dialogs_ = std::make_unique<TDbGrDialogsStub>(core);
        return *dialogs_;
    }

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
        dialogs_.reset();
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

// The configuration loads after the window exists ("sortByInd=3"): the table it is given next is sorted so, and
// the core keeps 3 for the next save.
TEST_F(DbGrWindowTest, TheSortLoadedAfterTheWindowWasMadeIsApplied)
{
    core.SortIndex = 3;
    window->SetTable(&list);
    EXPECT_EQ(core.SortIndex, 3);
    EXPECT_EQ(window->SortIndex(), 3);
    EXPECT_EQ(list.IndexName(), QStringLiteral("Chanel"));
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("^Channel"));
}

// The bar hides into the tray (or goes invisible) and comes back: the window goes with it, and comes back only
// when it was on screen.
TEST_F(DbGrWindowTest, TheWindowHidesWithTheBarAndComesBackOnlyIfItWasShown)
{
    struct Case {
        bool shownBefore;
        bool shownAfter;
    } const cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        window->setVisible(c.shownBefore);
        core.FollowBarHiding(true);
        EXPECT_FALSE(window->isVisible()) << c.shownBefore;
        core.FollowBarHiding(true); // hidden twice (tray, then invisible) still remembers the first state
        core.FollowBarHiding(false);
        EXPECT_EQ(window->isVisible(), c.shownAfter) << c.shownBefore;
    }
}

// Ctrl+2 and Ctrl+3 with the Archive/BackUp password set: nothing opens without it.
TEST_F(DbGrWindowTest, BackupAndArchiveKeysAskTheArchiveBackUpPassword)
{
    const QString folder = QDir::tempPath() + QStringLiteral("/");
    core.SetModeSource(TDbMode::Backup, {[folder] { return folder; }, [](const QDate&) { return nullptr; }});
    core.SetModeSource(TDbMode::Archive, {[folder] { return folder; }, [](const QDate&) { return nullptr; }});
    core.CheckDrive = [](const QString&, bool, QString*) { return true; };
    Cfg.Passwords.SetSlot(pwArchiveBackUp, QStringLiteral("arc"));
    QStringList asked;
    dialogs().OnPassword = [&](const QString& label, const QString&) { return asked << label, false; };
    for (const char* action : {"Act_DB_BkUp", "Act_DB_Arc"}) {
        QAction* a = window->Action(QLatin1String(action));
        ASSERT_TRUE(a && a->isEnabled()) << action;
        a->trigger();
        EXPECT_EQ(core.DbMode, TDbMode::Main) << action;
    }
    EXPECT_EQ(asked, (QStringList{QStringLiteral("BackUp"), QStringLiteral("Archive")}));
    Cfg.Passwords = TPassBlock();
}

TEST_F(DbGrWindowTest, FindTextTimeAndDelete)
{
    const TFindCommentDialogStub findDialog(find, [](QString& text) {
        text = QStringLiteral("Callback");
        return true;
    });
    window->Action(QStringLiteral("Act_DB_FindText"))->trigger();
    EXPECT_EQ(model->CurrentRow(), 5);
    dialogs().OnTime = [](QTime& t) {
        t = QTime(7, 12);
        return true;
    };
    window->Action(QStringLiteral("Act_Db_FindTime"))->trigger();
    EXPECT_EQ(model->CurrentRow(), 2); // 37987.30 is 07:12

    QString asked;
    dialogs().OnConfirm = [&](const QString& q) {
        asked = q;
        return false;
    };
    window->Action(QStringLiteral("Act_RecDel"))->trigger();
    EXPECT_EQ(asked, QStringLiteral("Are you sure to delete record(s)?"));
    EXPECT_EQ(model->RowCount(), 6);
    dialogs().OnConfirm = [](const QString&) { return true; };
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
    const TDbGrWorkFn playWork(core, TDbGrWork::Play, [&](const TDbGrRequest& r) {
        EXPECT_EQ(r.table, &list);
        playedRecords = r.recNos;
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
    dialogs().OnConfirm = [](const QString&) { return true; };
    window->Action(QStringLiteral("Act_RecDel"))->trigger();
    EXPECT_EQ(model->RowCount(), 0);
    EXPECT_FALSE(window->Action(QStringLiteral("Act_DB_FindText"))->isEnabled());
    EXPECT_EQ(window->ShownText(), QStringLiteral("Shown: 0"));
}

TEST_F(DbGrWindowTest, ChannelBoxFiltersTheCoresListAndSortStays)
{
    // The window over the core's own list cursor, here on the test's table; shown (a hidden window does not
    // filter its list until it is shown again).
    window->show();
    core.tbl_Gr.SetDataSource(ds.get());
    core.tbl_Gr.SetActive(true);
    window->SetTable(&core.tbl_Gr);
    EditRunFolders([&](TRunFolders& f) { f.channels = 4; });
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

// The core changes its filters itself (a call found by "Search all days" that they hid): the channel box and the
// time filter switch follow, and showing them sets nothing again.
TEST_F(DbGrWindowTest, ChannelBoxAndTimeSwitchFollowTheCoresFilters)
{
    EditRunFolders([&](TRunFolders& f) { f.channels = 4; });
    window->Retranslate();
    QAction* timeSwitch = window->Action(QStringLiteral("Act_DB_FiltTime"));
    core.SetChannelFilter(3);
    core.SetTimeFilter(true, QTime(8, 0), QTime(9, 0));
    EXPECT_EQ(window->ChannelBox()->currentIndex(), 3);
    EXPECT_TRUE(timeSwitch->isChecked());
    core.SetChannelFilter(0);
    core.SetTimeFilter(false, QTime(8, 0), QTime(9, 0));
    EXPECT_EQ(window->ChannelBox()->currentIndex(), 0);
    EXPECT_FALSE(timeSwitch->isChecked());
    EXPECT_EQ(core.TimeFrom, QTime(8, 0)) << "the bounds stay for the next time the switch is on";
}

TEST_F(DbGrWindowTest, EveryActionHasAKeyOrAMenuLetter)
{
    for (QAction* a : window->findChildren<QAction*>()) {
        const QString name = a->objectName();
        if (!(name.startsWith(QLatin1String("Act_")) || name.startsWith(QLatin1String("mi_"))
              || name.startsWith(QLatin1String("TlB_"))))
            continue;
        const bool inMenu = !a->associatedObjects().isEmpty() && a->text().contains(QLatin1Char('&'));
        EXPECT_TRUE(!a->shortcut().isEmpty() || inMenu || name.startsWith(QLatin1String("TlB_P"))
                    || name.startsWith(QLatin1String("TlB_N")))
            << qPrintable(name); // previous and next row are Up and Down in the grid
    }
}

TEST_F(DbGrWindowTest, CtrlQClosesOnlyThisWindowExitAsksTheRecorder)
{
    // Ctrl+Q in this window must not end the recorder: it closes the window. "Exit" hands the exit to the
    // recorder, which asks before every channel stops.
    int exits = 0;
    window->CloseMainWindow = [&] { ++exits; };
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(exits, 0);
    QAction* exit = window->Action(QStringLiteral("Act_AppExit"));
    ASSERT_NE(exit, nullptr);
    EXPECT_TRUE(exit->shortcut().isEmpty());
    exit->trigger();
    EXPECT_EQ(exits, 1);
}

TEST_F(DbGrWindowTest, StatusLineMenuBarAndADayWithoutTable)
{
    // Ctrl+click on the status line opens the packing window; a plain click does not.
    int packWindow = 0;
    const TDbGrWorkFn packWork(core, TDbGrWork::PackWindow, [&](const TDbGrRequest&) { ++packWindow; });
    QTest::mouseClick(window->StatusLine(), Qt::LeftButton);
    QTest::mouseClick(window->StatusLine(), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(packWindow, 1);

    // The menu bar's visibility is the core's (kept in the configuration) both ways.
    window->Action(QStringLiteral("Act_MainMenu"))->setChecked(false);
    EXPECT_FALSE(core.MenuBarVisible);
    EXPECT_TRUE(window->menuBar()->isHidden());
    QTest::keyRelease(window.get(), Qt::Key_Alt); // Alt opens the hidden menus
    EXPECT_FALSE(window->menuBar()->isHidden());
    core.MenuBarVisible = true;
    core.ApplySettings();
    EXPECT_TRUE(window->Action(QStringLiteral("Act_MainMenu"))->isChecked());
    EXPECT_FALSE(window->menuBar()->isHidden());

    // Find date on a day that has no table: the self-closing message, and an empty list.
    QTemporaryDir dbDir;
    EditRunFolders([&](TRunFolders& f) { f.dbDir = dbDir.path() + QLatin1Char('/'); });
    window->SetTable(&core.tbl_Gr);
    dialogs().OnDate = [](QDate& d) {
        d = QDate(2001, 2, 3);
        return true;
    };
    QString title, text;
    int delay = 0;
    dialogs().OnInform = [&](const QString& t, const QString& m, int ms) {
        title = t;
        text = m;
        delay = ms;
    };
    window->Action(QStringLiteral("Act_DB_FindDate"))->trigger();
    EXPECT_EQ(title, QStringLiteral("Sorvane-VX - ATTENTION !!!"));
    EXPECT_EQ(text,
              QStringLiteral("Database \"") + TZnEdTbl::DayTableName(QDate(2001, 2, 3)) + QStringLiteral("\" (")
                  + Tfrm_SvDbGr::DayText(QDate(2001, 2, 3)) + QStringLiteral(") not found."));
    EXPECT_EQ(delay, 5000);
    EXPECT_EQ(model->RowCount(), 0);
    EXPECT_EQ(window->ShownText(), QStringLiteral("Shown: 0"));
    window->SetTable(nullptr);
    EditRunFolders([&](TRunFolders& f) { f.dbDir.clear(); });
}

TEST_F(DbGrWindowTest, DatabasePasswordBeforeTheWindowOpens)
{
    // The core asks (the test answers in place of the prompt); the widget shows itself only when it passes.
    QStringList asked;
    QString typed;
    dialogs().OnPassword = [&](const QString& label, const QString& expected) {
        asked << label;
        return typed == expected;
    };
    Cfg.Passwords.SetSlot(pwDatabase, QStringLiteral("db-secret"));
    window->hide();
    typed = QStringLiteral("wrong");
    EXPECT_FALSE(core.OpenDatabaseWindow());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(asked, QStringList{QStringLiteral("Database")});

    typed = QStringLiteral("db-secret");
    EXPECT_TRUE(core.OpenDatabaseWindow());
    EXPECT_TRUE(window->isVisible());

    // An empty slot opens without a prompt.
    window->hide();
    asked.clear();
    Cfg.Passwords = TPassBlock();
    EXPECT_TRUE(core.OpenDatabaseWindow());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(asked.isEmpty());
    window->hide();
}

// The delete question says how many calls go, and the status line what went; a second click on the sorted
// section turns the order round with Qt's arrow; the title names the day shown.
TEST_F(DbGrWindowTest, DeleteCountsTheCallsAndTheHeaderSortsBothWays)
{
    model->SelectAll();
    dialogs().OnConfirm = [](const QString&) { return false; };
    window->Action(QStringLiteral("Act_RecDel"))->trigger();
    EXPECT_EQ(dialogs().LastDetail, QStringLiteral("Calls to delete: 6"));
    model->SetCurrentRow(1);
    model->MarkCurrentOnly();
    dialogs().OnConfirm = [](const QString&) { return true; };
    window->Action(QStringLiteral("Act_RecDel"))->trigger();
    EXPECT_EQ(dialogs().LastDetail, QStringLiteral("Calls to delete: 1"));
    EXPECT_EQ(window->StatusText(), QStringLiteral("Calls deleted: 1"));

    QHeaderView* header = window->Grid()->horizontalHeader();
    auto click = [&](int section) { Q_EMIT header->sectionClicked(section); };
    click(3);
    EXPECT_EQ(cell(*model, 0, 3), QStringLiteral("1"));
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    click(3);
    EXPECT_EQ(cell(*model, 0, 3), QStringLiteral("4")) << "the order is turned round";
    EXPECT_EQ(header->sortIndicatorSection(), 3);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_TRUE(core.SortDescending);
    click(0);
    EXPECT_FALSE(header->isSortIndicatorShown());

    core.SelectedDate = QDate(2027, 1, 2);
    window->SetTable(&list);
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Sorvane-VX - Main DataBase - ")))
        << window->windowTitle().toStdString();
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("02"))
                && window->windowTitle().contains(QStringLiteral("27")))
        << window->windowTitle().toStdString();
}

// While a comment is edited the status bar says how many of its bytes are left.
TEST_F(DbGrWindowTest, TheCommentEditorShowsTheBytesLeft)
{
    window->show();
    model->SetCurrentRow(1);
    TPVXDataGrid* grid = window->Grid();
    grid->setCurrentIndex(model->index(1, 5));
    static_cast<QAbstractItemView*>(grid)->edit(model->index(1, 5));
    ASSERT_TRUE(grid->EditorOpen());
    auto* editor = grid->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(window->BytesLeftLine()->isVisibleTo(window.get()));
    EXPECT_EQ(window->BytesLeftLine()->text(), QStringLiteral("Bytes left: 32")); // "order 17"
    editor->setText(QStringLiteral("ящик"));
    EXPECT_EQ(window->BytesLeftLine()->text(), QStringLiteral("Bytes left: 32"));
    editor->setText(QStringLiteral("ящики"));
    EXPECT_EQ(window->BytesLeftLine()->text(), QStringLiteral("Bytes left: 30"));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(window->BytesLeftLine()->isVisibleTo(window.get()));
}
