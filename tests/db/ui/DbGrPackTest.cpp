// The database window open while the packing thread appends: the new row appears without anything done by
// the user; the current row, the marks and the scroll position stay, and a comment being typed is neither
// reset nor lost.

#include "browser/Tfrm_SvDbGr.h"
#include "DbGrDialogsStub.h"
#include "browser/Tfrm_SvFndCom.h"
#include "browser/ui/TDbGrWindow.h"
#include "config/Cfg.h"
#include "db/RecordSchema.h"
#include "db/TZnEdTbl.h"
#include "db/ui/TPVXDataGrid.h"
#include "pack/Tfrm_SvPack.h"
#include "platform/clock/TClock.h"
#include "kernel/Journal.h"
#include "kernel/Kernel.h"
#include "kernel/TZnIniFile.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QDateTime Morning(QDate(2023, 11, 14), QTime(8, 0, 0));

class DbGrPackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        root_ = tmp_.path() + QStringLiteral("/");
        qputenv("SORVA_HOME", root_.toUtf8());
        SetJournalFolder(root_ + QStringLiteral("SJ/"));
        TZnIniFile::DropCache();
        Cfg = TCfg();
        SetRunFolders({});
        EditRunFolders([&](TRunFolders& f) { f.channels = 2; });
        EditRunFolders([&](TRunFolders& f) { f.dbDir = root_ + QStringLiteral("db/"); });
        for (int c = 1; c <= MaxChannels; ++c) {
            const auto i = size_t(c);
            EditRunFolders([&](TRunFolders& f) {
                f.rings[i] = root_ + QStringLiteral("buf/%1.pkc").arg(c, 2, 10, QLatin1Char('0'));
            });
            EditRunFolders([&](TRunFolders& f) { f.ringRecords[i] = 10240; });
            Cfg.Pack_Meth[i] = 0;
            Cfg.Pack_QF[i] = 90;
            Cfg.Pack_XF[i] = 32;
            Cfg.Pack_AF[i] = 1;
            Cfg.recMinLen[i] = 1;
        }
        wallMs_ = Morning.toMSecsSinceEpoch();
        clock_.SetWallSource([this] { return wallMs_; });
        core_ = std::make_unique<Tfrm_SvDbGr>();
        // As the program makes them: the pipeline works on the window's recording store.
        pack_ = std::make_unique<Tfrm_SvPack>(core_->Store().PackParts(), nullptr, &clock_);
        core_->Store().SetPacking(pack_.get());
        pack_->SetDataSource(&core_->ds_Main);
        pack_->HandOver().BuildBufferPaths();
        ASSERT_TRUE(pack_->OpenDayTable(Morning.date()));
        pack_->LoadState();
        // As the program wires them: every appended row asks the window to refresh.
        Tfrm_SvDbGr* core = core_.get();
        QObject::connect(pack_.get(), &Tfrm_SvPack::RowAdded, core, [core] { core->RefreshView(true); });
        // Connected after the refresh: when this count has moved, the window's refresh for that row has run.
        QObject::connect(pack_.get(), &Tfrm_SvPack::RowAdded, core, [this] { ++rowsAdded_; });
        ASSERT_TRUE(core_->OpenDay(Morning.date(), false));
        window_ = std::make_unique<TDbGrWindow>(core_.get(), find_);
        window_->SetTable(&core_->tbl_Gr);
        window_->SetSortIndex(1); // by start time: a new call comes last
        window_->resize(700, 260);
        window_->show();
    }
    void TearDown() override
    {
        if (pack_)
            pack_->StopAndWaitPacking();
        window_.reset();
        pack_.reset();
        core_.reset();
        SetJournalFolder(QString());
        Cfg = TCfg();
        SetRunFolders({});
    }

    // Lists a call of `seconds` on channel 1 at the next free place of its buffer, as the recorder does.
    void ListCall(qint64 seconds)
    {
        const QByteArray samples(qsizetype(seconds * 8000), char(40));
        QFile f(pack_->HandOver().BufPath(1));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(bufPos_));
        ASSERT_EQ(f.write(samples), samples.size());
        f.close();
        pack_->HandOver().SetRingSize(1, 9601024);
        const QDateTime start = Morning.addSecs(60 * listed_++);
        ASSERT_TRUE(pack_->HandOver().ListRecord(1, TRecordEntry{bufPos_, samples.size(), start, seconds}));
        bufPos_ += samples.size();
    }

    // Runs the packing thread until the grid shows `rows` rows and the window has been told of each of them
    // (bounded), events dispatched meanwhile. The row reaches the grid through the cursor before the queued
    // notice reaches the window, so the row count alone does not say that the window has seen it.
    void PackUntilShown(int rows)
    {
        if (!pack_->PackingRunning())
            pack_->SwitchPackingOn();
        // Bounded generously: a loaded machine running sanitized builds side by side packs slowly.
        const QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired() && (window_->Grid()->Model()->RowCount() < rows || rowsAdded_ < rows))
            PauseWithMessages(25);
    }

    // Thirty calls packed; the user is typing a comment in row 13 with the list scrolled to show row 8 first.
    void TypeComment(const QString& text)
    {
        for (int i = 0; i < 30; ++i)
            ListCall(1);
        PackUntilShown(30);
        TPVXDataGrid* grid = window_->Grid();
        TPVXGridModel* model = grid->Model();
        ASSERT_EQ(model->RowCount(), 30);
        model->SetCurrentRow(13);
        editedRecNo_ = model->RecNoOfRow(13);
        grid->setCurrentIndex(model->index(13, 5));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F2);
        ASSERT_TRUE(grid->EditorOpen());
        editor_ = grid->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor_, nullptr);
        QTest::keyClicks(editor_, text);
        grid->scrollTo(model->index(8, 1), QAbstractItemView::PositionAtTop);
        scroll_ = grid->verticalScrollBar()->value();
        ASSERT_GT(scroll_, 0);
    }

    QTemporaryDir tmp_;
    QString root_;
    qint64 wallMs_ = 0;
    TClock clock_;
    std::unique_ptr<Tfrm_SvDbGr> core_;
    std::unique_ptr<Tfrm_SvPack> pack_;
    Tfrm_SvFndCom find_;
    std::unique_ptr<TDbGrWindow> window_;
    qint64 bufPos_ = 0;
    int listed_ = 0;
    int rowsAdded_ = 0; // rows the packing thread announced, counted on this thread
    uint32_t editedRecNo_ = 0;
    QLineEdit* editor_ = nullptr;
    int scroll_ = 0;
};

TEST_F(DbGrPackTest, PackedRowAppearsKeepingPlaceMarksAndAnOpenEdit)
{
    ASSERT_NO_FATAL_FAILURE(TypeComment(QStringLiteral("call back")));
    TPVXDataGrid* grid = window_->Grid();
    TPVXGridModel* model = grid->Model();
    EXPECT_EQ(window_->ShownText(), QStringLiteral("Shown: 30"));
    const uint32_t editedRecNo = editedRecNo_;
    QLineEdit* editor = editor_;
    const int scroll = scroll_;
    const std::vector<uint32_t> marks = model->MarkedRecNos();
    ASSERT_EQ(marks, std::vector<uint32_t>{editedRecNo});

    // A call is packed meanwhile: it appears at the end on its own.
    ListCall(2);
    PackUntilShown(31);
    ASSERT_EQ(model->RowCount(), 31);
    EXPECT_EQ(window_->ShownText(), QStringLiteral("Shown: 31"));
    EXPECT_TRUE(grid->EditorOpen());
    EXPECT_EQ(editor->text(), QStringLiteral("call back"));
    EXPECT_EQ(model->RecNoOfRow(model->CurrentRow()), editedRecNo);
    EXPECT_EQ(grid->verticalScrollBar()->value(), scroll);
    EXPECT_EQ(model->MarkedRecNos(), marks);

    // Enter stores the comment in the row it was typed for.
    QTest::keyClick(editor, Qt::Key_Return);
    for (int i = 0; i < 100 && grid->EditorOpen(); ++i)
        QTest::qWait(10); // Enter commits through a queued call of the delegate
    EXPECT_FALSE(grid->EditorOpen());
    EXPECT_EQ(model->data(model->index(model->RowOfRecNo(editedRecNo), 5)).toString(), QStringLiteral("call back"));
}

// A hidden window does not read its day again: a packed row still reaches the list through the cursor, but the
// counts wait; shown again, the window catches up at once, with the user's place and marks as they were. A
// comment being typed when the window is hidden is stored, not lost.
TEST_F(DbGrPackTest, HiddenWindowCatchesUpAtOnceWhenShownAgain)
{
    ASSERT_NO_FATAL_FAILURE(TypeComment(QStringLiteral("to check")));
    TPVXDataGrid* grid = window_->Grid();
    TPVXGridModel* model = grid->Model();
    EXPECT_EQ(window_->AllText(), QStringLiteral("All: 30"));
    const uint32_t current = editedRecNo_;
    const int scroll = scroll_;

    window_->hide();
    EXPECT_FALSE(core_->ViewShown());
    for (int i = 0; i < 100 && grid->EditorOpen(); ++i)
        QTest::qWait(10); // the editor lost its focus: it commits through a queued call
    EXPECT_FALSE(grid->EditorOpen());
    EXPECT_EQ(model->data(model->index(model->RowOfRecNo(current), 5)).toString(), QStringLiteral("to check"));
    ListCall(2);
    PackUntilShown(31);
    ASSERT_EQ(model->RowCount(), 31);
    EXPECT_EQ(window_->AllText(), QStringLiteral("All: 30")); // not counted again while hidden

    window_->show();
    EXPECT_TRUE(core_->ViewShown());
    EXPECT_EQ(window_->AllText(), QStringLiteral("All: 31")); // at once, nothing waited for
    EXPECT_EQ(window_->ShownText(), QStringLiteral("Shown: 31"));
    EXPECT_EQ(model->RecNoOfRow(model->CurrentRow()), current);
    EXPECT_EQ(model->MarkedRecNos(), std::vector<uint32_t>{current});
    EXPECT_EQ(grid->verticalScrollBar()->value(), scroll);

    // Open, it follows the packing again by itself.
    ListCall(1);
    PackUntilShown(32);
    ASSERT_EQ(model->RowCount(), 32);
    for (int i = 0; i < 100 && window_->AllText() != QStringLiteral("All: 32"); ++i)
        PauseWithMessages(10); // the refresh follows the row through the event loop
    EXPECT_EQ(window_->AllText(), QStringLiteral("All: 32"));
    EXPECT_EQ(model->RecNoOfRow(model->CurrentRow()), current);
}

// A past day whose table is damaged is opened from its copy: the journal says so, the calls are listed, and the
// packing's own state stays (the day's old state would rewind it).
TEST_F(DbGrPackTest, DamagedPastDayIsRestoredFromItsCopyWithoutTouchingThePackState)
{
    const QDate past = Morning.date().addDays(-3);
    {
        TPVXDataSource ds;
        RecordSchema::Define(ds.DefFields());
        ds.SetDatabaseName(RunFolders()->dbDir);
        TZnEdTbl t;
        t.SetDataSource(&ds);
        ASSERT_TRUE(t.OpenDay(true, past));
        for (int i = 0; i < 3; ++i) {
            t.Append();
            t.SetFieldValue(QStringLiteral("Chanel"), int32_t(1));
            t.SetFieldValue(QStringLiteral("StartTime"), 37000.5 + i / 100.0);
            t.Post();
        }
        t.MakeCopy1();
        t.Close();
    }
    const QString name = TZnEdTbl::DayTableName(past);
    QFile table(RunFolders()->dbDir + name);
    ASSERT_TRUE(table.open(QIODevice::ReadWrite));
    table.write(QByteArray(64, 'x')); // the header gone
    table.close();
    QFile dayState(RunFolders()->dbDir + QFileInfo(name).completeBaseName() + QStringLiteral(".PAR"));
    ASSERT_TRUE(dayState.open(QIODevice::WriteOnly));
    dayState.write("[packPos]\nChnl1=0\n");
    dayState.close();
    pack_->SaveState();
    QFile state(Tfrm_SvPack::StateFileName());
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    const QByteArray stateBefore = state.readAll();
    state.close();

    TDbGrDialogsStub dialogs(*core_);
    dialogs.OnDate = [past](QDate& d) {
        d = past;
        return true;
    };
    ASSERT_TRUE(core_->FindDate());
    EXPECT_EQ(window_->Grid()->Model()->RowCount(), 3);
    QString journal;
    for (const QFileInfo& fi : QDir(root_ + QStringLiteral("SJ/")).entryInfoList(QDir::Files)) {
        QFile f(fi.filePath());
        if (f.open(QIODevice::ReadOnly))
            journal += QString::fromUtf8(f.readAll());
    }
    EXPECT_TRUE(journal.contains(QStringLiteral("Recover the copy-1 DB: ") + name)) << qPrintable(journal);
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    EXPECT_EQ(state.readAll(), stateBefore);
    // Packing goes on into today's table meanwhile.
    EXPECT_EQ(core_->ds_Main.TableName(), TZnEdTbl::DayTableName(Morning.date()));
}

} // namespace
