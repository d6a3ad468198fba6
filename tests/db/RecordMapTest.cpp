// The record map: its file, its rebuild, record ids and damaged map files.

#include "DbTestSupport.h"
#include "db/DbErrors.h"

#include <QFileInfo>

namespace {
// A table with records 0..4 of which 1 and 3 are deleted, closed.
void makeFiveWithTwoDeleted(DbTest& t, std::unique_ptr<TPVXDataSource> ds)
{
    ds->Open();
    // Field 0 gets 10 to 14, and the deletes below leave records 0, 2 and 4. Record 4 stays live,
    // so the table still spans five slots.
    for (int i = 0; i < 5; ++i) {
        ds->AppendBlank();
        ds->StoredFields()[0]->SetValue(int32_t(10 + i));
    }
    ds->DeleteRecord(1);
    ds->DeleteRecord(3);
    ds->Close();
}
} // namespace

TEST_F(DbTest, MapAfterOpenHasFreshIdsAndAppendsTakeTheirRecordNumber)
{
    makeFiveWithTwoDeleted(*this, source());
    const QByteArray dnx = readAll(dir + "t.dnx");
    // The map file is a 32-byte header and 4 bytes per live record: 32 + 3 * 4 = 44. The count is
    // at byte 4, a check value that must agree with it at byte 12, and the record numbers start at
    // byte 32 in rising order.
    ASSERT_EQ(dnx.size(), 32 + 12);
    EXPECT_EQ(word(dnx, 4), 3u);
    EXPECT_EQ(word(dnx, 12), 3u);
    EXPECT_EQ(word(dnx, 32), 0u);
    EXPECT_EQ(word(dnx, 36), 2u);
    EXPECT_EQ(word(dnx, 40), 4u);

    auto ds = source();
    ds->Open();
    const TDataSourceFilter& map = ds->RecordMap();
    ASSERT_EQ(map.Count(), 3);
    // Opening numbers the ids afresh by position, so records 0, 2 and 4 get ids 0, 1 and 2. Ids
    // from an earlier opening therefore can't be kept across a close.
    const uint32_t recNos[] = {0, 2, 4};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(map.At(i).RecNo, recNos[i]);
        EXPECT_EQ(map.At(i).RecId, i);
    }
    EXPECT_EQ(ds->NextRecordId(), 3);
    ds->AppendBlank();
    EXPECT_EQ(map.At(3).RecNo, 5u);
    // An appended record takes its record number, 5, as its id, not the 3 that NextRecordId gave
    // just before. Ids can thus have gaps, here 3 and 4.
    EXPECT_EQ(map.At(3).RecId, 5);
    EXPECT_EQ(map.RecNoOfId(5), 5u);
    EXPECT_EQ(map.IdOfRecNo(4), 2);
    // An unknown id gives position 0, which is also the position of the first entry, so the result
    // alone doesn't tell whether the id exists.
    EXPECT_EQ(map.PositionOfId(99), 0);
    EXPECT_EQ(ds->LastLiveRecord(), 5);
}

TEST_F(DbTest, MissingMapIsRebuiltAndWritten)
{
    makeFiveWithTwoDeleted(*this, source());
    const QByteArray expected = readAll(dir + "t.dnx");
    QFile::remove(dir + "t.dnx");
    auto ds = source();
    ds->Open();
    EXPECT_EQ(ds->RecordMap().Count(), 3);
    // The rebuild yields the same bytes as the map written at close, and they are on disk while
    // the table is still open.
    EXPECT_EQ(readAll(dir + "t.dnx"), expected);
    ds->Close();

    // Read-only: rebuilt in memory, never written.
    QFile::remove(dir + "t.dnx");
    ds->SetReadOnly(true);
    ds->Open();
    EXPECT_EQ(ds->RecordMap().Count(), 3);
    ds->Close();
    EXPECT_FALSE(QFileInfo::exists(dir + "t.dnx"));
}

TEST_F(DbTest, DamagedMapsFailToOpen)
{
    makeFiveWithTwoDeleted(*this, source());
    const QByteArray good = readAll(dir + "t.dnx");
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
    };
    // The sound map lists 0, 2, 4 for a table of records 0 to 4. Chopping 4 bytes leaves room for
    // two entries against a count of three; 5 at byte 40 is one past the last record; 0 at byte 36
    // makes the list 0, 0, 4, which no longer rises.
    const Case cases[] = {
        {"check value changed", [](QByteArray& b) { setWord(b, 12, 7); }},
        {"shorter than its count", [](QByteArray& b) { b.chop(4); }},
        {"shorter than its header", [](QByteArray& b) { b.truncate(10); }},
        {"record beyond the table", [](QByteArray& b) { setWord(b, 40, 5); }},
        {"records out of order", [](QByteArray& b) { setWord(b, 36, 0); }},
        {"count beyond the table",
         [](QByteArray& b) {
             // Count and check value are changed together so that they still agree, and the
             // refusal has to come from comparing the count with what is really there.
             setWord(b, 4, 1000000);
             setWord(b, 12, 1000000);
         }},
    };
    for (const Case& c : cases) {
        QByteArray bytes = good;
        c.damage(bytes);
        writeAll(dir + "t.dnx", bytes);
        auto ds = source();
        // A try block instead of EXPECT_THROW, because the message must also name the map file.
        try {
            ds->Open();
            ADD_FAILURE() << c.what;
        } catch (const EOpenCreateError& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Error on open of database index file"))) << c.what;
            EXPECT_TRUE(e.Message().contains(dir + "t.dnx")) << c.what;
        }
        EXPECT_FALSE(ds->Active());
    }
}

TEST_F(DbTest, MapThatLagsBehindTheHeaderIsCompleted)
{
    auto ds = source();
    ds->Open();
    ds->AppendBlank();
    ds->AppendBlank();
    ds->Flush();
    // This copy knows records 0 and 1 only. By the close below the table has four slots, with
    // record 2 deleted.
    const QByteArray oldMap = readAll(dir + "t.dnx");
    ds->AppendBlank();
    ds->AppendBlank();
    ds->DeleteRecord(2);
    ds->Close();
    // As after a stop between the header write and the map write.
    writeAll(dir + "t.dnx", oldMap);
    ds->Open();
    // Opening adds the records the old map doesn't reach: 3 is taken in and the deleted 2 is left
    // out, giving 0, 1, 3. Record 3 is at position 2 and so gets id 2.
    ASSERT_EQ(ds->RecordMap().Count(), 3);
    EXPECT_EQ(ds->RecordMap().At(2).RecNo, 3u);
    EXPECT_EQ(ds->RecordMap().At(2).RecId, 2);
}

TEST_F(DbTest, MapFileFollowsAppendsAndDeletes)
{
    auto ds = source();
    ds->Open();
    for (int round = 0; round < 3; ++round) {
        ds->AppendBlank();
        ds->AppendBlank();
        ds->Flush();
    }
    // The repeated 4 counts once and 99, beyond the six records, is passed over without an error.
    // Records 0, 2, 3 and 5 remain.
    ds->DeleteRecords({1, 4, 4, 99});
    TMapList entries = ds->RecordMap().Entries();
    // There is no Flush before this read: DeleteRecords must itself have brought the map file up
    // to date.
    EXPECT_EQ(readAll(dir + "t.dnx"), TDataSourceFilter::Encode(entries));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[1].RecNo, 2u);
    ds->AppendBlank();
    ds->Flush();
    EXPECT_EQ(readAll(dir + "t.dnx"), TDataSourceFilter::Encode(ds->RecordMap().Entries()));
}
