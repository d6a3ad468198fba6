// The data grid's view: keys, clicks and the in-place editor drive the model's marks, anchor and rows; an
// append from another thread reaches the grid through the event loop.

#include "GridTestSupport.h"
#include "db/ui/TPVXDataGrid.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <thread>

// Shows a real grid over the base fixture's table and sends it keys and mouse clicks, then checks
// the model's current row, marks, cell texts and row count. The grid must be exposed and focused
// before a test starts, because keys go to the widget that has the focus. While an edit is open
// that widget is the line edit, so the same helper types into the grid or its editor. Changes that
// arrive through queued calls show only after the event loop has run, which the tests do by
// settling or by waiting on a condition.
class DataGridTest : public GridTest {
protected:
    std::unique_ptr<TPVXDataGrid> grid;
    TPVXGridModel* model = nullptr;

    void SetUp() override
    {
        GridTest::SetUp();
        grid = std::make_unique<TPVXDataGrid>();
        grid->SetColumns(windowColumns());
        grid->SetTable(&list);
        grid->resize(520, 200);
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
        grid->setFocus();
        model = grid->Model();
    }
    void TearDown() override
    {
        // The grid points at the base fixture's table, so it is destroyed before the base class
        // tears down.
        grid.reset();
        GridTest::TearDown();
    }

    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(focused(), Qt::Key(k), mods); }
    QWidget* focused() { return QApplication::focusWidget() ? QApplication::focusWidget() : grid.get(); }
    QPoint cellCentre(int row, int column) { return grid->visualRect(model->index(row, column)).center(); }
    void click(int row, int column, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, cellCentre(row, column));
    }
    // Enter commits through a queued call of the delegate.
    static void settle() { QCoreApplication::processEvents(); }
    // Polls up to 200 times with 10 ms waits, about two seconds, and each wait runs the event loop
    // so that queued calls can arrive. The condition is asked once more at the end, so a change
    // during the last wait still counts.
    template <typename P> static bool waitFor(P done)
    {
        for (int i = 0; i < 200 && !done(); ++i)
            QTest::qWait(10);
        return done();
    }
    // Gives null when the focus is not in a line edit, so tests assert on it or on the open editor
    // before typing.
    QLineEdit* editor() { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }
};

TEST_F(DataGridTest, KeysMoveTheCurrentRowAndColumnAndReduceTheMarks)
{
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(model->CurrentRow(), 2);
    // The plain moves left the anchor on row 2, so two Shift+Down mark 2 to 4, and Shift+Up then
    // shrinks the range to 2 and 3 rather than marking anew.
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(model->MarkedRows(), (std::vector<int>{2, 3, 4}));
    key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(model->MarkedRows(), (std::vector<int>{2, 3}));
    key(Qt::Key_End);
    EXPECT_EQ(model->CurrentRow(), 5);
    EXPECT_EQ(model->MarkedRows(), (std::vector<int>{5}));
    EXPECT_EQ(model->AnchorRow(), 5);
    key(Qt::Key_Home);
    EXPECT_EQ(model->CurrentRow(), 0);
    key(Qt::Key_PageDown);
    EXPECT_EQ(model->CurrentRow(), std::min(5, grid->VisibleRows()));
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(model->MarkCount(), 6);
    // Left never reaches the indicator column, Right stops at the last column.
    for (int i = 0; i < 8; ++i)
        key(Qt::Key_Left);
    EXPECT_EQ(grid->currentIndex().column(), 1);
    for (int i = 0; i < 8; ++i)
        key(Qt::Key_Right);
    EXPECT_EQ(grid->currentIndex().column(), 5);
    // Ctrl+A had marked all six rows; the plain column moves cut that back to the current one.
    EXPECT_EQ(model->MarkCount(), 1);
}

TEST_F(DataGridTest, ClicksMarkWithShiftAndCtrl)
{
    click(2, 3);
    click(5, 3, Qt::ShiftModifier);
    EXPECT_EQ(model->MarkedRows(), (std::vector<int>{2, 3, 4, 5}));
    // The anchor is still row 2 from the first click, so the range becomes 2 to 3 and rows 4 and 5
    // lose their marks.
    click(3, 0, Qt::ShiftModifier); // the indicator column selects column 1
    EXPECT_EQ(model->MarkedRows(), (std::vector<int>{2, 3}));
    EXPECT_EQ(grid->currentIndex().column(), 1);
    // Ctrl adds row 0 to the marks without clearing 2 and 3, while the plain click after it leaves
    // only its own row.
    click(0, 2, Qt::ControlModifier);
    EXPECT_EQ(model->MarkedRows(), (std::vector<int>{0, 2, 3}));
    click(4, 2);
    EXPECT_EQ(model->MarkedRows(), (std::vector<int>{4}));
}

TEST_F(DataGridTest, EditedCommentIsWrittenBeforeTheMoveAndEscDropsAnEdit)
{
    click(1, 5);
    click(1, 5); // a click on the current cell opens the editor
    ASSERT_NE(editor(), nullptr);
    EXPECT_TRUE(grid->EditorOpen());
    EXPECT_EQ(model->data(model->index(1, 0), TPVXGridModel::IndicatorRole).toInt(), int(TPVXGridModel::indEdit));
    editor()->selectAll();
    QTest::keyClicks(editor(), QStringLiteral("checked"));
    // The key reaches the open editor, and one press must both store the text in row 1 and move to
    // row 2.
    key(Qt::Key_Down);
    EXPECT_FALSE(grid->EditorOpen());
    EXPECT_EQ(model->CurrentRow(), 2);
    EXPECT_EQ(cell(*model, 1, 5), QStringLiteral("checked"));

    key(Qt::Key_F2);
    ASSERT_NE(editor(), nullptr);
    QTest::keyClicks(editor(), QStringLiteral("dropped"));
    key(Qt::Key_Escape);
    EXPECT_FALSE(grid->EditorOpen());
    // Row 2 had an empty comment, so an empty cell proves that nothing typed was stored.
    EXPECT_EQ(cell(*model, 2, 5), QString());
    // A read-only column does not open.
    key(Qt::Key_Left);
    key(Qt::Key_F2);
    EXPECT_FALSE(grid->EditorOpen());
}

TEST_F(DataGridTest, EditorRefusesATextThatDoesNotFit)
{
    click(5, 5);
    key(Qt::Key_F2);
    ASSERT_NE(editor(), nullptr);
    editor()->selectAll();
    QTest::keyClicks(editor(), QString(60, QLatin1Char('x')));
    EXPECT_EQ(editor()->text().size(), 40); // the field's 40 bytes
    key(Qt::Key_Return);
    settle();
    EXPECT_EQ(cell(*model, 5, 5), QString(40, QLatin1Char('x')));
}

TEST_F(DataGridTest, AppendWhileEditingWaitsForTheNextKey)
{
    click(0, 5);
    key(Qt::Key_F2);
    ASSERT_TRUE(grid->EditorOpen());
    // Puts the cursor at the end with nothing selected, so typed text is added to the comment
    // instead of replacing a selection.
    editor()->end(false);
    append({7, 37987.8, "while editing"});
    // The record is already in the table, but the model keeps its six rows while the edit is open.
    EXPECT_EQ(model->RowCount(), 6);
    QTest::keyClicks(editor(), QStringLiteral("x"));
    EXPECT_TRUE(grid->EditorOpen()); // the edit goes on
    key(Qt::Key_Return);
    settle();
    EXPECT_FALSE(grid->EditorOpen());
    EXPECT_EQ(cell(*model, 0, 5), QStringLiteral("Callback tomorrowx"));
    EXPECT_EQ(model->RowCount(), 7); // the commit refreshed the rows
}

TEST_F(DataGridTest, AppendFromAnotherThreadAppearsAndKeepsTheCurrentRow)
{
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    const int scroll = grid->verticalScrollBar()->value();
    std::thread packer([this] {
        for (int i = 0; i < 20; ++i)
            append({8, 37987.9 + i / 10000.0, "packed"});
    });
    // Joining ends the appends but runs no events on this thread, so the wait below is what lets
    // the grid hear of them: 6 rows plus 20 make 26.
    packer.join();
    EXPECT_TRUE(waitFor([&] { return model->RowCount() == 26; })) << model->RowCount();
    EXPECT_EQ(model->CurrentRow(), 2);
    EXPECT_EQ(grid->verticalScrollBar()->value(), scroll);
    EXPECT_EQ(cell(*model, 25, 5), QStringLiteral("packed"));
}

TEST_F(DataGridTest, DeleteKeyGoesThroughTheWindowsHook)
{
    int asked = 0;
    // With a hook set, Delete only calls it and all six rows stay; without one, the grid deletes
    // the marked row itself, leaving five.
    grid->DeleteHook = [&] { ++asked; };
    key(Qt::Key_Delete);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(model->RowCount(), 6);
    grid->DeleteHook = nullptr;
    key(Qt::Key_Down);
    key(Qt::Key_Delete);
    EXPECT_EQ(model->RowCount(), 5);
}

TEST_F(DataGridTest, AutoRefreshKeepsAnOpenEditWhenARowArrivesInTheMiddle)
{
    model->AutoRefresh = true;
    list.SetIndexName(QStringLiteral("Comment"));
    // Sorted by comment: "", "Call", "Callback at 5", "Callback tomorrow", "no answer", "order 17".
    click(4, 5);
    key(Qt::Key_F2);
    ASSERT_TRUE(grid->EditorOpen());
    editor()->end(false);
    QTest::keyClicks(editor(), QStringLiteral(" twice"));
    // "Callback later" falls between "Callback at 5" and "Callback tomorrow", at row 3, which
    // pushes the edited record from row 4 to row 5. The open editor, its unsaved text and the
    // current row must all follow the record, or the commit would write to a neighbour.
    append({2, 37987.95, "Callback later"}); // sorts in above the row being edited
    EXPECT_EQ(model->RowCount(), 7);
    ASSERT_TRUE(grid->EditorOpen());
    EXPECT_EQ(editor()->text(), QStringLiteral("no answer twice"));
    EXPECT_EQ(model->CurrentRow(), 5);
    key(Qt::Key_Return);
    settle();
    EXPECT_EQ(cell(*model, 5, 5), QStringLiteral("no answer twice"));
}

TEST_F(DataGridTest, TableReopenedOnAnotherThreadIsReadSafelyBeforeTheGridHears)
{
    // The packing thread opens the new day's table: the cursor's fields are made anew before the grid's
    // queued layout runs; a paint meanwhile reads through the new fields.
    std::thread packer([this] {
        ds->Close();
        ds->Open();
    });
    packer.join();
    // No events have run since the reopen, so this read happens before any queued notice can reach
    // the grid.
    EXPECT_EQ(cell(*model, 0, 5), QStringLiteral("Callback tomorrow"));
    grid->viewport()->repaint();
    EXPECT_TRUE(waitFor([&] { return model->RowCount() == 6 && model->CurrentRow() == 0; }));
}
