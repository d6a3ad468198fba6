// The halt watchdog ends a shutdown that hangs, whatever the main thread does, and says so in the journal.

#include "app/THaltWatchdog.h"
#include "app/TSignalWatcher.h"
#include "kernel/Journal.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

class HaltWatchdogTest : public ::testing::Test {
protected:
    // The dying child runs the test again from the start: it finds the parent's journal folder in the
    // environment instead of making one of its own.
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        QString folder = qEnvironmentVariable("SORVA_HALT_TEST_JOURNAL");
        if (folder.isEmpty()) {
            ASSERT_TRUE(dir.isValid());
            folder = dir.path();
            qputenv("SORVA_HALT_TEST_JOURNAL", QFile::encodeName(folder));
        }
        SetJournalFolder(folder);
    }
    void TearDown() override
    {
        SetJournalFolder(QString());
        qunsetenv("SORVA_HALT_TEST_JOURNAL");
    }
    QByteArray journal() const
    {
        QFile f(DayJournalFileName(QDate::currentDate()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

// The main thread blocks in a system call and never returns to any event loop.
[[noreturn]] void blockForGood()
{
    for (;;)
        ::pause();
}

TEST_F(HaltWatchdogTest, StartedShutdownThatHangsIsEnded)
{
    EXPECT_EXIT(
        {
            THaltWatchdog watchdog(1);
            watchdog.Start();
            blockForGood();
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_TRUE(journal().contains(" : Halt\r")) << journal().constData();
}

// A termination signal arms the watchdog from the signal handler: no event loop ever runs.
TEST_F(HaltWatchdogTest, TerminationSignalArmsItWithoutTheEventLoop)
{
    EXPECT_EXIT(
        {
            TSignalWatcher watcher;
            THaltWatchdog watchdog(1);
            ::raise(SIGTERM);
            blockForGood();
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_TRUE(journal().contains(" : Halt\r")) << journal().constData();
}

TEST_F(HaltWatchdogTest, ShutdownThatEndsInTimeIsLeftAlone)
{
    {
        THaltWatchdog watchdog(1);
        watchdog.Start();
    }
    ::usleep(1200 * 1000);
    EXPECT_FALSE(journal().contains("Halt"));
}

} // namespace
