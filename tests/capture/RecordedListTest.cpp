// The recorded list and the hand-over: what the recorder lists is what the packer takes, in order, once; what a
// later start finds in the files is what was waiting; listing costs the same however many records wait.

#include "capture/RecordedList.h"
#include "capture/THandOver.h"
#include "config/Cfg.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Start times are stored in whole seconds: 23:59:58.700 reads back as 23:59:58, so the expected
// value has no milliseconds.
TEST(RecordedList, TextsReadBackToTheSecond)
{
    const QDateTime when(QDate(2031, 12, 31), QTime(23, 59, 58, 700));
    const QDateTime read = RecordedList::ParseStartTime(RecordedList::StartTimeText(when));
    EXPECT_EQ(read, QDateTime(QDate(2031, 12, 31), QTime(23, 59, 58)))
        << RecordedList::StartTimeText(when).toStdString();
    // The lengths cover zero, the last second before a minute, a full hour and the last second of
    // a day (86399 is 23:59:59).
    for (qint64 seconds : {0LL, 59LL, 3600LL, 86399LL})
        EXPECT_EQ(RecordedList::ParseLenTime(RecordedList::LenTimeText(seconds)), seconds);
    // Unreadable text gives -1 rather than 0, because 0 is a valid length.
    EXPECT_EQ(RecordedList::ParseLenTime(QStringLiteral("rubbish")), -1);
    EXPECT_FALSE(RecordedList::ParseStartTime(QStringLiteral("rubbish")).isValid());
}

// A hand-over whose channel folders are inside a temporary folder.
class HandOverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        Cfg = TCfg();
        SetRunFolders({});
        for (int c = 1; c <= MaxChannels; ++c)
            EditRunFolders(
                [&](TRunFolders& f) { f.rings[size_t(c)] = tmp_.filePath(QStringLiteral("buf/%1.pkc").arg(c)); });
        handOver_.BuildBufferPaths();
        handOver_.SetRingSize(1, 9601024);
    }
    void TearDown() override { Cfg = TCfg(); }
    static TRecordEntry Entry(quint32 n)
    {
        return TRecordEntry{qint64(n) * 3000000000LL, 1000 * qint64(n),
                            QDateTime(QDate(2024, 3, 1), QTime(9, 0, 0)).addSecs(n), n};
    }
    void Write(const QString& file, const QByteArray& content)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

    QTemporaryDir tmp_;
    THandOver handOver_;
};

// The packer's cycle is Peek, then Take with the index that was peeked. Peek leaves the record in
// the list; Take moves the packed count on, in memory and in the file.
TEST_F(HandOverTest, RecordsAreTakenInOrderAndOnce)
{
    const QString list = handOver_.ParPath(1);
    for (quint32 n = 1; n <= 3; ++n)
        ASSERT_TRUE(handOver_.ListRecord(1, Entry(n)));
    EXPECT_EQ(RecordedList::RecordedCount(list), 3u);
    EXPECT_EQ(handOver_.Waiting(1), 3);

    for (quint32 n = 1; n <= 3; ++n) {
        THandedRecord r;
        ASSERT_TRUE(handOver_.Peek(1, r));
        EXPECT_EQ(r.index, n);
        EXPECT_EQ(r.entry.pos, qint64(n) * 3000000000LL) << "positions beyond 32 bits keep their value";
        EXPECT_EQ(r.entry.size, 1000 * qint64(n));
        EXPECT_EQ(r.entry.startTime, Entry(n).startTime);
        EXPECT_EQ(r.entry.lenSeconds, qint64(n));
        EXPECT_EQ(r.ringSize, 9601024);
        EXPECT_EQ(r.bufPath, handOver_.BufPath(1));
        // For n = 1 and 2 the record n + 1 does exist and is waiting, but it is refused because it
        // is not the first in line.
        EXPECT_FALSE(handOver_.Take(1, n + 1)) << "only the peeked record can be taken";
        ASSERT_TRUE(handOver_.Take(1, n));
        EXPECT_EQ(RecordedList::PackedCount(list), n);
    }
    THandedRecord r;
    EXPECT_FALSE(handOver_.Peek(1, r));
    // Draining removes the record sections but keeps both counts at 3.
    EXPECT_EQ(handOver_.Packed(1), 3u);
    TRecordEntry e;
    EXPECT_FALSE(RecordedList::ReadRecord(list, 3, e)) << "a drained list keeps no sections";
    EXPECT_EQ(RecordedList::RecordedCount(list), 3u);
}

TEST_F(HandOverTest, ALaterStartFindsExactlyTheWaitingRecords)
{
    for (quint32 n = 1; n <= 5; ++n)
        ASSERT_TRUE(handOver_.ListRecord(1, Entry(n)));
    ASSERT_TRUE(handOver_.Take(1, 1));
    ASSERT_TRUE(handOver_.Take(1, 2));

    // The program ends abnormally; the next one reads the list file.
    THandOver next;
    int reset = 0;
    // BuildBufferPaths calls this hook after loading the old lists and before deleting them, so it
    // is the last chance to take what an earlier run left. It must be set before that call.
    next.BeforeReset = [&] {
        ++reset;
        EXPECT_EQ(next.Waiting(1), 3);
        EXPECT_EQ(next.RingSize(1), 9601024) << "the ring the positions refer to comes with the list";
        // Waiting records keep their old numbers: with 1 and 2 taken, the first one offered is 3,
        // not 1.
        for (quint32 n = 3; n <= 5; ++n) {
            THandedRecord r;
            ASSERT_TRUE(next.Peek(1, r));
            EXPECT_EQ(r.index, n);
            EXPECT_EQ(r.entry.pos, Entry(n).pos);
            EXPECT_EQ(r.entry.startTime, Entry(n).startTime);
            ASSERT_TRUE(next.Take(1, n));
        }
    };
    next.BuildBufferPaths();
    EXPECT_EQ(reset, 1);
    EXPECT_FALSE(QFile::exists(next.ParPath(1))) << "then the lists start anew";
    EXPECT_EQ(next.Recorded(1), 0u);
}

// A damaged list must neither fail to load nor invent records. The waiting records are those after
// Packed up to Recorded that have a section; an unreadable count is taken as 0 and an unreadable
// size too.
TEST_F(HandOverTest, DamagedListsGiveWhatTheyHoldAndNothingElse)
{
    const QString list = handOver_.ParPath(2);
    struct Case {
        const char* content;
        int waiting;
        qint64 size; // of the first waiting record
    } cases[] = {
        {"[General]\nRecorded=-4\n", 0, 0},
        {"[General]\nRecorded=abc\nPacked=0\n", 0, 0},
        {"[General]\nRecorded=2\nPacked=1\n[Record2]\nSize=xyz\n", 1, 0},
        {"[General]\nRecorded=2\n[Record2]\nSize=7\n", 1, 7}, // Record1 is missing: skipped
        {"[General]\nRecorded=4294967295\nPacked=4294967295\n", 0, 0},
        {"\x01\x02garbage", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        Write(list, QByteArray(c.content));
        // A file that exists counts as loaded even if it is empty or garbage. Only the absent list
        // of channel 3, at the end, gives false.
        ASSERT_TRUE(handOver_.LoadList(2)) << c.content;
        EXPECT_EQ(handOver_.Waiting(2), c.waiting) << c.content;
        THandedRecord r;
        if (c.waiting > 0 && handOver_.Peek(2, r)) {
            EXPECT_EQ(r.entry.size, c.size) << c.content;
        }
        // Listing after a damaged list writes it anew in the program's layout.
        ASSERT_TRUE(handOver_.ListRecord(2, Entry(1))) << c.content;
        // Reading the file back proves that the new record was added to the ones still waiting:
        // the row with one waiting record now holds two. The row with both counts at 4294967295
        // must also end with one.
        RecordedList::TListContent content;
        ASSERT_TRUE(RecordedList::Read(list, content));
        EXPECT_EQ(int(content.waiting.size()), c.waiting + 1) << c.content;
    }
    EXPECT_FALSE(handOver_.LoadList(3)) << "no list, nothing loaded";
}

// What a damaged list holds is never taken from its counters alone: a count larger than the file can hold
// reads only what the file holds (and at once), a counter that is no count still hands on the records the
// file lists, and every such finding names itself, so that the start can journal it.
TEST_F(HandOverTest, DamagedListsNameWhatTheyLose)
{
    const QString list = handOver_.ParPath(5);
    const QByteArray two = "[Record1]\nPos=0\nSize=5\n[Record2]\nPos=5\nSize=6\n";
    struct Case {
        QByteArray content;
        int waiting;
        const char* problem; // empty: none
    } cases[] = {
        {"[General]\nRecorded=2\nPacked=0\n" + two, 2, ""},
        {"[General]\nRecorded=4294967295\nPacked=0\n" + two, 2, "it counts 4294967295 records and holds 2"},
        {"[General]\nRecorded=-5\nPacked=0\n" + two, 2, "Recorded=\"-5\" is no count"},
        {"[General]\nRecorded=2\nPacked=x\n" + two, 2, "Packed=\"x\" is no count"},
        {"[General]\nRecorded=1\n[Record1]\nPos=0\nSize=-100\n", 1, "record 1 (Pos=0, Size=-100) has no sound"},
        {"[General]\nRecorded=3\n" + two, 2, "it counts 3 records and holds 2"},
        {"[General]\nRecorded=3\n[Record1]\nPos=0\nSize=5\n[Record3]\nPos=5\nSize=6\n", 2,
         "1 listed records have no section"},
        {"", 0, "it is empty"},
        {"\x01\x02garbage", 0, "is no count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        Write(list, c.content);
        QString why;
        ASSERT_TRUE(handOver_.LoadList(5, &why));
        EXPECT_EQ(handOver_.Waiting(5), c.waiting);
        if (*c.problem)
            EXPECT_TRUE(why.contains(QLatin1String(c.problem))) << why.toStdString();
        else
            EXPECT_TRUE(why.isEmpty()) << why.toStdString();
    }
    ASSERT_TRUE(QFile::remove(list));
    ASSERT_EQ(::mkfifo(QFile::encodeName(list).constData(), 0600), 0);
    QString why;
    EXPECT_FALSE(handOver_.LoadList(5, &why));
    EXPECT_TRUE(why.contains(QLatin1String("FIFO"))) << why.toStdString();
}

TEST_F(HandOverTest, ListsThatCannotBeWrittenStillHandTheirRecordsOn)
{
    const QString list = handOver_.ParPath(4);
    // A folder under the list's name makes the write fail without relying on file permissions.
    ASSERT_TRUE(QDir().mkpath(list)) << "a folder where the list should be";
    QString error;
    EXPECT_FALSE(handOver_.ListRecord(4, Entry(1), &error));
    EXPECT_FALSE(error.isEmpty());
    THandedRecord r;
    ASSERT_TRUE(handOver_.Peek(4, r)) << "the record is not lost while the program runs";
    ASSERT_TRUE(QDir().rmdir(list));
    // The failed record was kept in memory only, so this write has to bring both records into the
    // file, the older one first.
    EXPECT_TRUE(handOver_.ListRecord(4, Entry(2)));
    RecordedList::TListContent content;
    ASSERT_TRUE(RecordedList::Read(list, content));
    ASSERT_EQ(content.waiting.size(), 2u) << "the next write brought the file back in step";
    EXPECT_EQ(content.waiting[0].index, 1u);
}

// The cost of listing a record, in bytes written into its list, does not grow with the records waiting: the
// thousandth record costs what the tenth costs. Taking them costs a bounded amount per record, too.
TEST_F(HandOverTest, ListingCostsTheSameHoweverManyRecordsWait)
{
    // The same entry is listed every time, so a difference in bytes can come only from the
    // record's number and the length of the list.
    const TRecordEntry same{1024, 5000, QDateTime(QDate(2024, 3, 1), QTime(9, 0, 0)), 5};
    const auto costOf = [&](quint32 n) {
        const quint64 before = handOver_.ListBytesWritten(5);
        EXPECT_TRUE(handOver_.ListRecord(5, same)) << n;
        return handOver_.ListBytesWritten(5) - before;
    };
    for (quint32 n = 1; n <= 9; ++n)
        costOf(n);
    const quint64 early = costOf(10);
    for (quint32 n = 11; n <= 999; ++n)
        costOf(n);
    // By now 999 records are waiting. 1000 has two digits more than 10, which accounts for the 2
    // bytes allowed below; rewriting the waiting records would cost far more.
    const quint64 late = costOf(1000);
    EXPECT_EQ(late, early + 2) << "only the section name (Record10, Record1000) is longer";

    const quint64 beforeTaking = handOver_.ListBytesWritten(5);
    for (quint32 n = 1; n <= 1000; ++n) {
        THandedRecord r;
        ASSERT_TRUE(handOver_.Peek(5, r));
        ASSERT_TRUE(handOver_.Take(5, r.index));
    }
    // This is an average over 1000 takes, so a single Take may cost more, as long as the total
    // stays below 200000 bytes.
    const quint64 perTake = (handOver_.ListBytesWritten(5) - beforeTaking) / 1000;
    EXPECT_LT(perTake, 200u) << "taking rewrites a bounded share of the list per record";
    TRecordEntry e;
    EXPECT_FALSE(RecordedList::ReadRecord(handOver_.ParPath(5), 1000, e));
}

} // namespace
