// The data grid's model: rows read from the cursor, formats, marks and anchor, find, in-place commit,
// delete and the refresh that waits while an edit is open.

#include "GridTestSupport.h"
#include "db/DateTimeFormat.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::vector<int> marked(const TPVXGridModel& m)
{
    return m.MarkedRows();
}

} // namespace

class GridModelTest : public GridTest {
protected:
    TPVXGridModel model;

    void SetUp() override
    {
        GridTest::SetUp();
        model.SetColumns(windowColumns());
        model.SetTable(&list);
    }
    void TearDown() override
    {
        model.SetTable(nullptr);
        GridTest::TearDown();
    }
};

TEST_F(GridModelTest, ShowsTheCursorsRowsInTheColumnsFormats)
{
    ASSERT_EQ(model.rowCount(), 6);
    EXPECT_EQ(model.columnCount(), 6); // the indicator column and five columns
    EXPECT_EQ(cell(model, 0, 1), QStringLiteral("01.01.04  06:00:00"));
    EXPECT_EQ(cell(model, 0, 2), QStringLiteral("00:01:05"));
    EXPECT_EQ(cell(model, 0, 3), QStringLiteral("3"));
    EXPECT_EQ(cell(model, 0, 5), QStringLiteral("Callback tomorrow"));
    EXPECT_EQ(model.data(model.index(0, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_EQ(model.data(model.index(0, 5), Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    EXPECT_EQ(model.headerData(5, Qt::Horizontal).toString(), QStringLiteral("Comment"));
    EXPECT_EQ(model.CurrentRow(), 0);
    EXPECT_EQ(model.data(model.index(0, 0), TPVXGridModel::IndicatorRole).toInt(), int(TPVXGridModel::indCurrent));
    // Only Comment may be edited.
    for (int c = 1; c <= 5; ++c)
        EXPECT_EQ(model.flags(model.index(0, c)).testFlag(Qt::ItemIsEditable), c == 5) << c;
}

TEST_F(GridModelTest, TwelveHourClockFormatsStartTimeWithTheLongTimeFormat)
{
    const struct {
        const char* longTime;
        const char* expected;
    } cases[] = {
        {"hh:mm:ss", "dd.mm.yy  hh:mm:ss"},
        {"HH:mm:ss", "dd.mm.yy  hh:mm:ss"},
        {"h:mm:ss am/pm", "m/d/yy tt"},
        {"h:nn:ss a/p", "dd.mm.yy  hh:mm:ss"}, // ends in "a", not "M"
    };
    for (const auto& c : cases)
        EXPECT_EQ(StartTimeDisplayFormat(QString::fromLatin1(c.longTime)), QString::fromLatin1(c.expected))
            << c.longTime;
    // A 12-hour display of the afternoon.
    EXPECT_EQ(DateTimeFormat::Format(QStringLiteral("m/d/yy h:nn:ss am/pm"), 37987.75),
              QStringLiteral("1/1/04 6:00:00 PM"));
}

TEST_F(GridModelTest, ShiftClickMarksTheRangeFromTheAnchor)
{
    model.ClickRow(2, Qt::NoModifier);
    model.ClickRow(5, Qt::ShiftModifier);
    EXPECT_EQ(marked(model), (std::vector<int>{2, 3, 4, 5}));
    model.ClickRow(3, Qt::ShiftModifier);
    EXPECT_EQ(marked(model), (std::vector<int>{2, 3}));
    EXPECT_EQ(model.AnchorRow(), 2);
    EXPECT_EQ(model.CurrentRow(), 3);
    // Ctrl toggles one mark and moves the anchor there.
    model.ClickRow(5, Qt::ControlModifier);
    EXPECT_EQ(marked(model), (std::vector<int>{2, 3, 5}));
    model.ClickRow(2, Qt::ControlModifier);
    EXPECT_EQ(marked(model), (std::vector<int>{3, 5}));
    EXPECT_EQ(model.AnchorRow(), 2);
    EXPECT_EQ(model.data(model.index(3, 0), TPVXGridModel::IndicatorRole).toInt(), int(TPVXGridModel::indSelected));
    EXPECT_EQ(model.data(model.index(2, 0), TPVXGridModel::IndicatorRole).toInt(), int(TPVXGridModel::indCurrent));
}

TEST_F(GridModelTest, ShiftMovesGrowAndShrinkTheRangeAcrossTheAnchor)
{
    model.SetCurrentRow(3);
    model.MarkCurrentOnly();
    model.ShiftMove(1);
    model.ShiftMove(1);
    EXPECT_EQ(marked(model), (std::vector<int>{3, 4, 5}));
    model.ShiftMove(1); // clamped at the last row
    EXPECT_EQ(model.CurrentRow(), 5);
    model.ShiftMove(-1);
    EXPECT_EQ(marked(model), (std::vector<int>{3, 4}));
    model.ShiftMove(-1);
    model.ShiftMove(-1); // past the anchor: rows above it join
    EXPECT_EQ(marked(model), (std::vector<int>{2, 3}));
    EXPECT_EQ(model.AnchorRow(), 3);
    EXPECT_EQ(model.data(model.index(2, 0), TPVXGridModel::IndicatorRole).toInt(), int(TPVXGridModel::indCurrSel));
}

TEST_F(GridModelTest, MarksFollowTheirRecordsThroughSortAndFilter)
{
    model.ClickRow(1, Qt::NoModifier);
    model.ClickRow(3, Qt::ControlModifier); // "order 17" and "Call", both channel 1
    model.ClickRow(4, Qt::ControlModifier); // "no answer", channel 4
    const auto recNos = model.MarkedRecNos();
    list.SetIndexName(QStringLiteral("StartTime"));
    EXPECT_EQ(comments(model),
              (QStringList{"no answer", "Callback tomorrow", "", "order 17", "Callback at 5", "Call"}));
    EXPECT_EQ(marked(model), (std::vector<int>{0, 3, 5}));
    auto sorted = model.MarkedRecNos();
    std::sort(sorted.begin(), sorted.end());
    auto before = recNos;
    std::sort(before.begin(), before.end());
    EXPECT_EQ(sorted, before);
    // The current record ("no answer") stays current.
    EXPECT_EQ(cell(model, model.CurrentRow(), 5), QStringLiteral("no answer"));
    // Filter by channel 1, then sort the other way: the marks of channel 4 are gone.
    list.SetFilterText(QStringLiteral("Chanel=1"));
    list.SetFiltered(true);
    list.SetSortDirection(sdDescending);
    EXPECT_EQ(comments(model), (QStringList{"Call", "order 17"}));
    EXPECT_EQ(marked(model), (std::vector<int>{0, 1}));
}

// The comment field holds 40 bytes: a Cyrillic letter takes two of them, so what is left is counted in bytes.
TEST_F(GridModelTest, BytesLeftCountsTheFieldsBytesNotItsLetters)
{
    const struct {
        int column;
        QString text;
        std::optional<int> left;
    } cases[] = {
        {5, QString(), 40},
        {5, QStringLiteral("abc"), 37},
        {5, QStringLiteral("груз"), 32},
        {5, QString(20, QChar(0x0436)), 0}, // twenty Cyrillic letters fill it
        {5, QString(41, QLatin1Char('a')), -1},
        {3, QStringLiteral("1"), std::nullopt}, // a number column
        {0, QString(), std::nullopt}, // the indicator
    };
    for (const auto& c : cases)
        EXPECT_EQ(model.BytesLeft(c.column, c.text), c.left) << c.column << " " << c.text.toStdString();
}

TEST_F(GridModelTest, FindValueSearchesBelowTheCurrentRowAndWrapsRound)
{
    const QString comment = QStringLiteral("Comment");
    model.SetCurrentRow(1);
    ASSERT_TRUE(model.FindValue(TVariant("Call"), comment, {}));
    EXPECT_EQ(model.CurrentRow(), 3);
    ASSERT_TRUE(model.FindValue(TVariant("Call"), comment, {}));
    EXPECT_EQ(model.CurrentRow(), 5);
    ASSERT_TRUE(model.FindValue(TVariant("Call"), comment, {})); // wraps to the top
    EXPECT_EQ(model.CurrentRow(), 0);
    EXPECT_FALSE(model.FindValue(TVariant("call"), comment, {})); // letter case counts
    EXPECT_EQ(model.CurrentRow(), 0);
    EXPECT_EQ(marked(model), (std::vector<int>{0}));
    // The only row that matches is the current one: found again after a full round.
    ASSERT_TRUE(model.FindValue(TVariant("tomorrow"), comment, {}));
    EXPECT_EQ(model.CurrentRow(), 0);
}

TEST_F(GridModelTest, FindValueFindsATimeByItsTextThenWithinTheTolerance)
{
    const QString start = QStringLiteral("StartTime"), hhnn = QStringLiteral("hh:nn");
    // 14:24 (0.6 of a day) is "Callback at 5" in row 5.
    ASSERT_TRUE(model.FindValue(TVariant(0.6), start, hhnn));
    EXPECT_EQ(model.CurrentRow(), 5);
    // No start at 14:25: a value without a whole day compares time of day within 0.0001 day.
    EXPECT_FALSE(model.FindValue(TVariant(0.6 + 60.0 / 86400), start, hhnn)) << model.CurrentRow();
    EXPECT_EQ(model.CurrentRow(), 5);
    // A start a hair before the minute is found at that minute.
    ASSERT_TRUE(model.FindValue(TVariant(0.25 - 1e-9), start, hhnn));
    EXPECT_EQ(model.CurrentRow(), 0);
    ASSERT_TRUE(model.FindValue(TVariant(37987.30 + 5.0 / 86400), start, QStringLiteral("dd hh:nn:ss")));
    EXPECT_EQ(model.CurrentRow(), 2);
    // Equality for other fields.
    ASSERT_TRUE(model.FindValue(TVariant(int32_t(4)), QStringLiteral("Chanel"), {}));
    EXPECT_EQ(model.CurrentRow(), 4);
    EXPECT_FALSE(model.FindValue(TVariant(int32_t(9)), QStringLiteral("Chanel"), {}));
}

TEST_F(GridModelTest, CommittedCommentIsOnDiskAtOnce)
{
    QString why;
    ASSERT_TRUE(model.CommitText(2, 5, QStringLiteral("Сверка счёта"), &why)) << qPrintable(why);
    EXPECT_EQ(cell(model, 2, 5), QStringLiteral("Сверка счёта"));
    // Another opening of the table reads the new comment (header and map flushed).
    auto other = source();
    other->SetReadOnly(true);
    other->Open();
    TPVXTable reader;
    reader.SetDataSource(other.get());
    reader.SetActive(true);
    reader.MoveTo(2);
    EXPECT_EQ(reader.FieldValue(QStringLiteral("Comment")).ToString(), QStringLiteral("Сверка счёта"));
    reader.SetDataSource(nullptr);
}

TEST_F(GridModelTest, CommitRefusesWhatTheFieldWouldNotTake)
{
    model.SetColumns(windowColumns(true));
    const struct {
        int column;
        const char* text;
        bool stored;
    } cases[] = {
        {5, "fits in forty bytes", true},
        {5, "a comment that is much longer than forty bytes", false},
        {3, "12", true},
        {3, "twelve", false},
        {3, "70000", true}, // Chanel is a 32-bit integer
        {1, "01.01.04", false}, // read-only column
    };
    for (const auto& c : cases) {
        const QString before = cell(model, 1, c.column);
        QString why;
        EXPECT_EQ(model.CommitText(1, c.column, QString::fromUtf8(c.text), &why), c.stored) << c.text;
        if (!c.stored) {
            EXPECT_FALSE(why.isEmpty()) << c.text;
            EXPECT_EQ(cell(model, 1, c.column), before) << c.text;
        }
    }
    // Typed characters: letters are refused in a number column, any character is taken in a comment.
    EXPECT_FALSE(model.IsValidChar(3, QLatin1Char('x')));
    EXPECT_TRUE(model.IsValidChar(3, QLatin1Char('7')));
    EXPECT_TRUE(model.IsValidChar(5, QLatin1Char('x')));
    EXPECT_TRUE(model.IsValidChar(5, QChar(0x0416)));
    EXPECT_FALSE(model.IsValidChar(1, QLatin1Char('1')));
}

TEST_F(GridModelTest, DeleteMarkedMovesTheCurrentRowUpByTheNumberDeleted)
{
    model.ClickRow(1, Qt::NoModifier);
    model.ClickRow(2, Qt::ShiftModifier);
    model.ClickRow(4, Qt::ControlModifier); // marks 1, 2, 4; current 4
    model.DeleteMarked();
    EXPECT_EQ(comments(model), (QStringList{"Callback tomorrow", "Call", "Callback at 5"}));
    EXPECT_EQ(model.CurrentRow(), 1);
    EXPECT_EQ(marked(model), (std::vector<int>{1}));
    EXPECT_EQ(list.RecordCount(), 3);
    model.SelectAll();
    model.DeleteMarked();
    EXPECT_EQ(model.RowCount(), 0);
    EXPECT_EQ(model.CurrentRow(), -1);
}

TEST_F(GridModelTest, AppendWaitsWhileEditingUnlessAutoRefresh)
{
    model.SetCurrentRow(2);
    model.SetEditing(true);
    append({5, 37987.9, "new call"});
    EXPECT_EQ(model.RowCount(), 6);
    EXPECT_TRUE(model.RefreshPending());
    model.SetEditing(false);
    model.CarryOutRefresh();
    EXPECT_EQ(model.RowCount(), 7);
    EXPECT_EQ(model.CurrentRow(), 2);
    EXPECT_EQ(cell(model, 6, 5), QStringLiteral("new call"));

    model.AutoRefresh = true;
    model.SetEditing(true);
    append({6, 37987.95, "another"});
    EXPECT_EQ(model.RowCount(), 8);
    EXPECT_FALSE(model.RefreshPending());
    model.SetEditing(false);
}

TEST_F(GridModelTest, WithoutColumnsOneColumnPerField)
{
    TPVXGridModel plain;
    plain.SetTable(&list); // the link moves to the new model
    EXPECT_EQ(plain.columnCount(), list.FieldCount() + 1);
    EXPECT_EQ(plain.headerData(1, Qt::Horizontal).toString(), list.Fields()[0]->FieldName);
    plain.SetTable(nullptr);
    EXPECT_EQ(plain.rowCount(), 0);
}

TEST_F(GridModelTest, ClosedTableEmptiesTheGrid)
{
    ds->Close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.CurrentRow(), -1);
    ds->Open();
    EXPECT_EQ(model.rowCount(), 6);
}

TEST_F(GridModelTest, MarksStayOnTheirRecordsWhenOthersComeAndGo)
{
    model.ClickRow(1, Qt::NoModifier);
    model.ClickRow(4, Qt::ShiftModifier); // rows 1..4; current 4
    const auto before = model.MarkedRecNos();
    list.SetIndexName(QStringLiteral("StartTime"));
    list.SetSortDirection(sdDescending);
    append({7, 37987.40, "arrives in the middle"});
    // Another cursor deletes a record that is not marked (row 0 of the record order).
    writer.Delete(0);
    auto after = model.MarkedRecNos();
    std::sort(after.begin(), after.end());
    auto expected = before;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(after, expected);
    EXPECT_EQ(model.RowCount(), 6);
    EXPECT_EQ(cell(model, model.CurrentRow(), 5), QStringLiteral("no answer"));
}

TEST_F(GridModelTest, CommittedCommentSurvivesTheProcessBeingKilled)
{
    model.SetTable(nullptr);
    list.SetDataSource(nullptr);
    writer.SetDataSource(nullptr);
    ds->Close();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The recorder: edits a comment in the grid and is killed right after.
        auto table = source();
        table->Open();
        TPVXTable cursor;
        cursor.SetDataSource(table.get());
        cursor.SetActive(true);
        TPVXGridModel grid;
        grid.SetColumns(windowColumns());
        grid.SetTable(&cursor);
        if (grid.CommitText(3, 5, QStringLiteral("kept after a kill")))
            raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ds->Open();
    list.SetDataSource(ds.get());
    list.SetActive(true);
    model.SetTable(&list);
    ASSERT_EQ(model.RowCount(), 6);
    EXPECT_EQ(cell(model, 3, 5), QStringLiteral("kept after a kill"));
}
