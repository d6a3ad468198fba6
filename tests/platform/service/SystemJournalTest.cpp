// What a journal line becomes in the system journal: its priority and the channel it names.

#include "platform/service/SystemJournal.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

struct ClassifyCase {
    const char* line;
    int priority;
    int channel;
};

TEST(SystemJournal, ClassifiesPriorityAndChannel)
{
    const ClassifyCase cases[] = {
        {"VAS.Start", 6, 0},
        {"Pack.Stop", 6, 0},
        {"Buffers initialization Channel-3", 6, 3},
        {"Delete buffers Channel-16", 6, 16},
        {"VAS: channel 5 not started on card 2: no such device (2)", 4, 5},
        {" Channel-12\n\nInsufficient space on disk \"/\" ( 3.5 MB)!!!", 4, 12},
        {"Sorvane - 14.12.2026 09h05m07s - Ch=03.WAV exported", 6, 3},
        {"Инициализация буферов Канал-7", 6, 7},
        {"Ошибка записи", 4, 0},
        {"Send to Archive - cannot write /arc/x.smp", 4, 0},
        {"Setting out of its range: [Cfg.VX.SectCount] 1=2147483647 -> 24", 6, 0},
        {"channels 1 and 2 started", 6, 0}, // a count of channels is no channel
        {"Channel-0", 6, 0}, // outside 1..16
        {"Channel-17", 6, 0},
        {"check 5 tables", 6, 0}, // "ch" inside a word
    };
    for (const ClassifyCase& c : cases) {
        const SystemJournal::TEntry e = SystemJournal::Classify(QString::fromUtf8(c.line));
        EXPECT_EQ(e.priority, c.priority) << c.line;
        EXPECT_EQ(e.channel, c.channel) << c.line;
    }
}

TEST(SystemJournal, OnlyAStreamThatIsOurOutputCounts)
{
    struct stat err {};
    ASSERT_EQ(::fstat(2, &err), 0);
    const QByteArray ours =
        QByteArray::number(qulonglong(err.st_dev)) + ':' + QByteArray::number(qulonglong(err.st_ino));
    EXPECT_TRUE(SystemJournal::StreamIsOurs(ours));
    // Inherited from a service by a shell whose output goes elsewhere, or not set or garbled.
    const QByteArray other =
        QByteArray::number(qulonglong(err.st_dev)) + ':' + QByteArray::number(qulonglong(err.st_ino) + 1);
    for (const QByteArray& value : {other, QByteArray(), QByteArray(":"), QByteArray("12"), QByteArray("a:b"),
                                    QByteArray(":5"), QByteArray("5:")})
        EXPECT_FALSE(SystemJournal::StreamIsOurs(value)) << value.constData();
}

TEST(SystemJournal, NotActiveInATest)
{
    // The test home clears $JOURNAL_STREAM: nothing of a test reaches the system journal.
    EXPECT_FALSE(SystemJournal::Active());
    SystemJournal::Send(QStringLiteral("VAS.Start")); // does nothing, never fails
}

} // namespace
