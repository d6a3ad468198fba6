// Table cursors: navigation, order, and how cursors and their links follow appends, rewrites and deletes.

#include "DbTestSupport.h"
#include "db/DbErrors.h"
#include "db/TPVXDataLink.h"

namespace {

// Writes down what a cursor tells its link.
struct RecordingLink : TPVXDataLink {
    // Names in order of arrival. Tests clear the list just before the step they look at and
    // compare it whole, so an extra, missing or swapped call fails them.
    QStringList calls;
    void ActiveChanged() override { calls << QStringLiteral("active"); }
    void DataChanged() override { calls << QStringLiteral("data"); }
    void OrderChanged() override { calls << QStringLiteral("order"); }
    void FilterChanged() override { calls << QStringLiteral("filter"); }
    void RecordChanged() override { calls << QStringLiteral("record"); }
    void CurrentDeleting() override { calls << QStringLiteral("deleting"); }
    void TableDestroying() override { calls << QStringLiteral("destroying"); }
};

// Reads the cursor's current record, by way of the value's text; toInt gives 0 for text that is no
// number.
int chanelOf(TPVXTable& t)
{
    return t.FieldValue(QStringLiteral("Chanel")).ToUtf8().toInt();
}

// Walks the positions of the current order and reads each row into the row fields, apart from the
// current record. The bulk delete test relies on this walk leaving the cursor where it was.
std::vector<int> chanelsInOrder(TPVXTable& t)
{
    std::vector<int> out;
    for (int i = 0; i < t.OrderCount(); ++i) {
        t.ReadRow(i);
        out.push_back(t.RowFields().FieldByName(QStringLiteral("Chanel"))->Value().ToUtf8().toInt());
    }
    return out;
}

} // namespace

using CursorTest = OpenTableTest;

TEST_F(CursorTest, NavigationStopsAtTheEnds)
{
    appendRows(writer, {{1, 1.0}, {2, 2.0}, {3, 3.0}});
    writer.First();
    EXPECT_TRUE(writer.Bof());
    // Already on the first row, so the cursor stays there; Next on the last row below does the
    // same.
    writer.Prior();
    EXPECT_EQ(chanelOf(writer), 1);
    writer.Last();
    EXPECT_TRUE(writer.Eof());
    writer.Next();
    EXPECT_EQ(chanelOf(writer), 3);
    writer.Prior();
    // Positions count from 0, so one step back from the third row is 1, which is neither end.
    EXPECT_EQ(writer.Position(), 1);
    EXPECT_FALSE(writer.Bof() || writer.Eof());
    EXPECT_THROW(writer.FieldValue(QStringLiteral("Nope")), EDataReadError);
}

TEST_F(CursorTest, AppendLeavesTheCursorOnTheNewBlankRecord)
{
    appendRows(writer, {{4, 1.0}});
    writer.Append();
    EXPECT_EQ(writer.Position(), 1);
    // The row before holds 4, so 0 can only come from the blank record.
    EXPECT_EQ(chanelOf(writer), 0);
    EXPECT_TRUE(writer.Eof());
}

// Appending through a cursor whose filter keeps the blank record out: what the caller fills and posts is
// the new record, and the rows already in the view stay as they were.
TEST_F(CursorTest, AppendThroughAFilteredCursorFillsTheNewRecord)
{
    appendRows(writer, {{3, 1.0}, {5, 2.0}});
    TPVXTable view;
    view.SetDataSource(ds.get());
    view.SetActive(true);
    view.SetFilterText(QStringLiteral("Chanel=3"));
    view.SetFiltered(true);
    appendRows(view, {{3, 3.0}, {7, 4.0}});
    // The 7 fails the filter, so the view gains one row of the two; the writer below shows that
    // both were stored.
    EXPECT_EQ(chanelsInOrder(view), (std::vector<int>{3, 3}));
    writer.SetFiltered(false);
    EXPECT_EQ(chanelsInOrder(writer), (std::vector<int>{3, 5, 3, 7}));
    view.SetDataSource(nullptr);
}

TEST_F(CursorTest, FilteredCursorReceivesThePostedRecordThatPasses)
{
    TPVXTable view;
    RecordingLink link;
    view.SetDataLink(&link);
    view.SetDataSource(ds.get());
    view.SetActive(true);
    view.SetFilterText(QStringLiteral("Chanel=3"));
    view.SetFiltered(true);
    link.calls.clear();

    writer.Append();
    EXPECT_EQ(view.RecordCount(), 0); // the blank record does not pass
    // The link is told even though the view's count stays 0.
    EXPECT_EQ(link.calls, QStringList{QStringLiteral("data")});
    writer.SetFieldValue(QStringLiteral("Chanel"), int32_t(3));
    link.calls.clear();
    writer.Post();
    EXPECT_EQ(view.RecordCount(), 1);
    EXPECT_EQ(link.calls, QStringList{QStringLiteral("data")}); // handled as an added record

    // A rewrite that still passes is a changed record; one that no longer passes leaves the view.
    writer.SetFieldValue(QStringLiteral("Comment"), QStringLiteral("x"));
    link.calls.clear();
    writer.Post();
    EXPECT_EQ(link.calls, QStringList{QStringLiteral("record")});
    // From here the view also keeps an index order, so the record that stops passing has to leave
    // both the filtered rows and that order; the two counts below check each.
    view.SetIndexName(QStringLiteral("StartTime"));
    writer.SetFieldValue(QStringLiteral("Chanel"), int32_t(4));
    link.calls.clear();
    writer.Post();
    EXPECT_EQ(view.RecordCount(), 0);
    EXPECT_EQ(view.OrderCount(), 0);
    EXPECT_EQ(link.calls, (QStringList{QStringLiteral("data"), QStringLiteral("record")}));
    // An empty view is at both ends at once.
    EXPECT_TRUE(view.Bof() && view.Eof());

    // The link is declared after the view and so is destroyed first; taking it off keeps the view
    // from holding a pointer to a link that is gone.
    view.SetDataLink(nullptr);
    view.SetDataSource(nullptr);
}

TEST_F(CursorTest, DeletingTheCurrentRecordMovesToTheRightRow)
{
    appendRows(writer, {{1, 1.0}, {2, 2.0}, {3, 3.0}});
    RecordingLink link;
    writer.SetDataLink(&link);
    writer.Last();
    link.calls.clear();
    writer.Delete(2);
    // The link hears of the delete before the data changes, while the notice can still concern the
    // row that is going.
    EXPECT_EQ(link.calls, (QStringList{QStringLiteral("deleting"), QStringLiteral("data"), QStringLiteral("data")}));
    // No row follows the deleted last one, so the cursor falls back to the new last row. After
    // deleting the first row, further down, it lands on the row that moved up instead.
    EXPECT_EQ(chanelOf(writer), 2);
    EXPECT_TRUE(writer.Eof());

    writer.First();
    writer.Delete(0);
    EXPECT_EQ(chanelOf(writer), 2);
    writer.Delete(0);
    EXPECT_TRUE(writer.Bof() && writer.Eof());
    EXPECT_EQ(writer.RecordCount(), 0);
    // The data source's own count is 0 too: the records left the table, not just this cursor's
    // view.
    EXPECT_EQ(ds->RecordCount(), 0u);
    // The writer belongs to the fixture and outlives this local link.
    writer.SetDataLink(nullptr);
}

TEST_F(CursorTest, BulkDeleteKeepsTheViewAndTheCurrentRow)
{
    // Start times fall as channels rise, so the index order is the reverse of the table order and
    // a mix-up of record numbers and positions would show.
    appendRows(writer, {{1, 5.0}, {2, 4.0}, {3, 3.0}, {4, 2.0}, {5, 1.0}});
    TPVXTable view;
    view.SetDataSource(ds.get());
    view.SetActive(true);
    view.SetIndexName(QStringLiteral("StartTime"));
    EXPECT_EQ(chanelsInOrder(view), (std::vector<int>{5, 4, 3, 2, 1}));
    view.MoveTo(1); // chanel 4
    // These are record numbers counted from 0, in no particular order: 3 is channel 4, the view's
    // current row, and 1 is channel 2.
    ds->DeleteRecords({3, 1});
    EXPECT_EQ(chanelsInOrder(view), (std::vector<int>{5, 3, 1}));
    // The current row is gone, so the cursor takes the next surviving row in index order, channel
    // 3, not the next one in the table.
    EXPECT_EQ(chanelOf(view), 3);
    view.SetDataSource(nullptr);
}

TEST_F(CursorTest, IndexOrderAndDirection)
{
    // Channels 1 and 3 share the time 2.0, which shows how equal keys are ordered.
    appendRows(writer, {{1, 2.0}, {2, 1.0}, {3, 2.0}, {4, 3.0}});
    TPVXTable view;
    view.SetIndexName(QStringLiteral("StartTime")); // inactive: ignored
    view.SetDataSource(ds.get());
    view.SetActive(true);
    EXPECT_EQ(chanelsInOrder(view), (std::vector<int>{1, 2, 3, 4}));
    view.SetIndexName(QStringLiteral("starttime"));
    // The index name is matched without regard to case. Equal keys go by record number, so 1 comes
    // before 3.
    EXPECT_EQ(chanelsInOrder(view), (std::vector<int>{2, 1, 3, 4}));
    view.SetSortDirection(sdDescending);
    // Descending is the exact reverse, equal keys included: 3 now comes before 1.
    EXPECT_EQ(chanelsInOrder(view), (std::vector<int>{4, 3, 1, 2}));

    // Appends and rewrites land at their place in the current order.
    appendRows(writer, {{5, 2.0}, {6, 0.5}});
    // Channel 5 also has 2.0 and the highest record number of the three, so it goes ahead of 3 and
    // 1; 6 with 0.5 goes last.
    EXPECT_EQ(chanelsInOrder(view), (std::vector<int>{4, 5, 3, 1, 2, 6}));
    // The writer still stands on channel 6, the last row appended; 9.0 takes it from the end of
    // the view to its front.
    writer.SetFieldValue(QStringLiteral("StartTime"), 9.0);
    writer.Post();
    EXPECT_EQ(chanelsInOrder(view), (std::vector<int>{6, 4, 5, 3, 1, 2}));
    view.SetSortDirection(sdAscending);
    EXPECT_EQ(chanelsInOrder(view), (std::vector<int>{2, 1, 3, 5, 4, 6}));

    // Text keys go by character code.
    writer.First();
    writer.SetFieldValue(QStringLiteral("Comment"), QStringLiteral("a"));
    writer.Post();
    writer.Next();
    writer.SetFieldValue(QStringLiteral("Comment"), QStringLiteral("B"));
    writer.Post();
    view.SetIndexName(QStringLiteral("Comment"));
    // The four empty comments come first, in record order. Then "B" (code 66) precedes "a" (code
    // 97), which an order ignoring case would turn round.
    EXPECT_EQ(chanelsInOrder(view), (std::vector<int>{3, 4, 5, 6, 2, 1}));

    // A delete in a descending order, and its ends.
    view.SetIndexName(QStringLiteral("StartTime"));
    view.SetSortDirection(sdDescending);
    ds->DeleteRecord(2); // channel 3
    EXPECT_EQ(chanelsInOrder(view), (std::vector<int>{6, 4, 5, 1, 2}));
    view.First();
    EXPECT_EQ(chanelOf(view), 6);
    view.Last();
    EXPECT_EQ(chanelOf(view), 2);
    EXPECT_EQ(view.Position(), 4);
    view.SetDataSource(nullptr);
}

TEST_F(CursorTest, LinkHearsOfStateOrderAndFilter)
{
    TPVXTable view;
    RecordingLink link;
    view.SetDataSource(ds.get());
    view.SetDataLink(&link);
    // A link on a cursor that is not yet active is itself inactive.
    EXPECT_FALSE(link.LinkActive());
    link.calls.clear();
    view.SetActive(true);
    EXPECT_TRUE(link.LinkActive());
    view.SetIndexName(QStringLiteral("Chanel"));
    view.SetFiltered(true);
    EXPECT_EQ(link.calls,
              (QStringList{QStringLiteral("active"), QStringLiteral("order"), QStringLiteral("data"),
                           QStringLiteral("filter")}));
    // Closing the source takes the cursor and its link down with it. Opening it again brings the
    // cursor back without another SetActive, so the wish to be active outlives the close.
    ds->Close();
    EXPECT_FALSE(view.Active());
    EXPECT_FALSE(link.LinkActive());
    ds->Open();
    EXPECT_TRUE(view.Active());
    view.SetDataSource(nullptr);
    view.SetDataLink(nullptr);
}

TEST_F(CursorTest, SecondCursorSeesRewritesOfItsCurrentRecord)
{
    appendRows(writer, {{1, 1.0}});
    TPVXTable view;
    view.SetDataSource(ds.get());
    view.SetActive(true);
    // Reading the record before the rewrite matters: a value kept from this read would show as 1
    // at the end.
    EXPECT_EQ(chanelOf(view), 1);
    writer.SetFieldValue(QStringLiteral("Chanel"), int32_t(8));
    writer.Post();
    EXPECT_EQ(chanelOf(view), 8);
    view.SetDataSource(nullptr);
}

TEST_F(CursorTest, FindNextWalksTheViewOrder)
{
    appendRows(writer, {{1, 3.0}, {2, 1.0}, {3, 2.0}, {4, 4.0}});
    // Channels 1, 3 and 4 get the text and channel 2 stays without, so a search has a row to skip.
    for (int pos : {0, 2, 3}) {
        writer.MoveTo(pos);
        writer.SetFieldValue(QStringLiteral("Comment"), QStringLiteral("Call me"));
        writer.Post();
    }
    struct Case {
        const char* index;
        int from;
        bool forward;
        int expectedChanel; // 0: none
    };
    // The search starts beside the given position, leaves that row out and does not wrap round; -1
    // starts before the first row. By StartTime the channels run 2, 3, 1, 4: from position 1
    // (channel 3) forward the next match is channel 1 at position 2, and backward from position 3
    // it is the same row.
    const Case cases[] = {
        {"", -1, true, 1},         {"", 0, true, 3},           {"", 3, true, 0},           {"StartTime", -1, true, 3},
        {"StartTime", 1, true, 1}, {"StartTime", 3, false, 1}, {"StartTime", 0, false, 0},
    };
    TPVXTable view;
    view.SetDataSource(ds.get());
    view.SetActive(true);
    for (const Case& c : cases) {
        view.SetIndexName(QString::fromLatin1(c.index));
        const int pos = view.FindNext(QStringLiteral("Comment"), QStringLiteral("call"), c.from, c.forward);
        if (c.expectedChanel == 0) {
            EXPECT_EQ(pos, -1) << c.index << c.from;
            continue;
        }
        ASSERT_GE(pos, 0) << c.index << c.from;
        view.ReadRow(pos);
        EXPECT_EQ(view.RowFields()[0]->Value().ToUtf8().toInt(), c.expectedChanel) << c.index << c.from;
    }
    // The stored text is "Call me", so a lower-case "call" matches nothing once case counts.
    EXPECT_EQ(view.FindNext(QStringLiteral("Comment"), QStringLiteral("call"), -1, true, Qt::CaseSensitive), -1);
    view.SetDataSource(nullptr);
}

// Letter case in plain ASCII and in other letters; text fields only hold what was stored up to their size.
TEST_F(CursorTest, FindNextFoldsLetterCase)
{
    appendRows(writer, {{1, 1.0}, {2, 2.0}, {3, 3.0}});
    const QString comments[] = {QStringLiteral("Rückruf ÜBER Funk"), QStringLiteral("CALL BACK"),
                                QStringLiteral("call-back")};
    for (int pos = 0; pos < 3; ++pos) {
        writer.MoveTo(pos);
        writer.SetFieldValue(QStringLiteral("Comment"), comments[pos]);
        writer.Post();
    }
    struct Case {
        const char* text;
        Qt::CaseSensitivity cs;
        int expectedChanel; // of the first match, 0: none
    };
    // Each search starts before the first row, so the lowest matching channel wins: "call" without
    // case finds 2 ahead of 3. "funk" shows that a match may lie at the end of the text, and
    // "callback" fails because a space or hyphen stands between the words.
    const Case cases[] = {
        {"call", Qt::CaseInsensitive, 2}, {"call", Qt::CaseSensitive, 3},       {"BACK", Qt::CaseSensitive, 2},
        {"über", Qt::CaseInsensitive, 1}, {"über", Qt::CaseSensitive, 0},       {"RÜCK", Qt::CaseInsensitive, 1},
        {"funk", Qt::CaseInsensitive, 1}, {"callback", Qt::CaseInsensitive, 0},
    };
    TPVXTable view;
    view.SetDataSource(ds.get());
    view.SetActive(true);
    for (const Case& c : cases) {
        // Read as UTF-8 because some cases hold umlauts, which Latin-1 would turn into two
        // characters each.
        const int pos = view.FindNext(QStringLiteral("Comment"), QString::fromUtf8(c.text), -1, true, c.cs);
        if (c.expectedChanel == 0) {
            EXPECT_EQ(pos, -1) << c.text;
            continue;
        }
        ASSERT_GE(pos, 0) << c.text;
        view.ReadRow(pos);
        EXPECT_EQ(view.RowFields()[0]->Value().ToUtf8().toInt(), c.expectedChanel) << c.text;
    }
    view.SetDataSource(nullptr);
}
