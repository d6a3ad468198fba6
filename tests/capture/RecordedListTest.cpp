// The recorded list: what the recorder writes is what the packer takes, in order, once.

#include "capture/RecordedList.h"
#include "shell/kernel/TZnIniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(RecordedList, TextsReadBackToTheSecond)
{
    const QDateTime when(QDate(2031, 12, 31), QTime(23, 59, 58, 700));
    const QDateTime read = RecordedList::ParseStartTime(RecordedList::StartTimeText(when));
    EXPECT_EQ(read, QDateTime(QDate(2031, 12, 31), QTime(23, 59, 58))) << RecordedList::StartTimeText(when).toStdString();
    for (qint64 seconds : {0LL, 59LL, 3600LL, 86399LL})
        EXPECT_EQ(RecordedList::ParseLenTime(RecordedList::LenTimeText(seconds)), seconds);
    EXPECT_EQ(RecordedList::ParseLenTime(QStringLiteral("rubbish")), -1);
    EXPECT_FALSE(RecordedList::ParseStartTime(QStringLiteral("rubbish")).isValid());
}

TEST(RecordedList, RecordsAreTakenInOrderAndOnce)
{
    QTemporaryDir tmp;
    const QString list = tmp.filePath(QStringLiteral("VAS01.PAR"));
    const QDateTime start(QDate(2024, 3, 1), QTime(9, 0, 0));
    for (quint32 n = 1; n <= 3; ++n)
        ASSERT_TRUE(RecordedList::WriteRecord(list, n, TRecordEntry{qint64(n) * 3000000000LL, 1000 * n, start.addSecs(n), n}));
    EXPECT_EQ(RecordedList::RecordedCount(list), 3u);

    for (quint32 n = 1; n <= 3; ++n) {
        TRecordEntry e;
        quint32 k = 0;
        ASSERT_TRUE(RecordedList::TakeRecord(list, e, &k));
        EXPECT_EQ(k, n);
        EXPECT_EQ(e.pos, qint64(n) * 3000000000LL) << "positions beyond 32 bits keep their value";
        EXPECT_EQ(e.size, 1000 * qint64(n));
        EXPECT_EQ(e.startTime, start.addSecs(n));
        EXPECT_EQ(e.lenSeconds, qint64(n));
        EXPECT_FALSE(RecordedList::ReadRecord(list, n, e)) << "a taken entry is erased";
    }
    TRecordEntry e;
    EXPECT_FALSE(RecordedList::TakeRecord(list, e));
    EXPECT_EQ(RecordedList::PackedCount(list), 3u);
}

TEST(RecordedList, DamagedCountersTakeNothingOrZeroEntries)
{
    QTemporaryDir tmp;
    const QString list = tmp.filePath(QStringLiteral("VAS02.PAR"));
    struct Case {
        const char* content;
        bool takes;
        qint64 size;
    } cases[] = {
        {"[General]\nRecorded=-4\n", false, 0},
        {"[General]\nRecorded=abc\nPacked=0\n", false, 0},
        {"[General]\nRecorded=2\nPacked=1\n[Record2]\nSize=xyz\n", true, 0},
        {"[General]\nRecorded=1\n", true, 0}, // the section is missing: an empty record
        {"", false, 0},
    };
    for (const Case& c : cases) {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        TZnIniFile::DropCache();
        TRecordEntry e;
        EXPECT_EQ(RecordedList::TakeRecord(list, e), c.takes) << c.content;
        EXPECT_EQ(e.size, c.size) << c.content;
    }
}

} // namespace
