/*
 * Checks where an error report ends up: with an installed handler, in the day's journal, or in
 * both. Each test runs with a temporary journal folder, a fixed clock and no handler, then
 * installs its own handler if it needs one. Reports raised on a worker thread are also followed: a
 * handler gets them on the application's thread once events are processed, while the journal is
 * written straight away.
 */
#include "kernel/ErrorNotifier.h"

#include "kernel/Journal.h"
#include "support/TestApp.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

class ErrorNotifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        SetJournalFolder(tmp_.path());
        // The fixed date decides which day file is written, and Journal() opens the file of that
        // same date; change both together.
        SetJournalClock([] { return QDateTime(QDate(2004, 1, 2), QTime(3, 4, 5)); });
        SetErrorHandler({});
    }
    void TearDown() override
    {
        // Test handlers capture locals by reference, so they must be gone before another test can
        // report an error.
        SetErrorHandler({});
        SetJournalClock({});
        SetJournalFolder(QString());
    }
    // Gives an empty result when the file cannot be opened, which is how a test sees that nothing
    // was written.
    QByteArray Journal() const
    {
        QFile f(DayJournalFileName(QDate(2004, 1, 2)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir tmp_;
};

TEST_F(ErrorNotifierTest, TextsNameTheFailingStep)
{
    EXPECT_EQ(ErrorCaption(QStringLiteral("SetPosInBuf")), QStringLiteral("Error in \"SetPosInBuf\""));
    EXPECT_EQ(ErrorText(QStringLiteral("SetPosInBuf"), QString()), QStringLiteral("Error in \"SetPosInBuf\""));
    EXPECT_EQ(ErrorText(QStringLiteral("WP.Append"), QStringLiteral("disk full")),
              QStringLiteral("Error in \"WP.Append\": disk full"));
}

TEST_F(ErrorNotifierTest, WithoutAHandlerTheReportBecomesAJournalLine)
{
    ShowError(QStringLiteral("VASBufferReadyLeft"));
    ShowError(QStringLiteral("WP.Append"), QStringLiteral("disk full"));
    const QByteArray journal = Journal();
    // The carriage return directly after the quote shows that empty details add no colon or blank.
    EXPECT_TRUE(journal.contains(" : Error in \"VASBufferReadyLeft\"\r"));
    EXPECT_TRUE(journal.contains(" : Error in \"WP.Append\": disk full\r"));
}

TEST_F(ErrorNotifierTest, AnInstalledHandlerReplacesTheJournalLineAndCanBeRestored)
{
    QStringList seen;
    const ErrorHandler mine = [&](const QString& step, const QString& details) { seen << step + '|' + details; };
    // The handler set before is returned, and an empty one converts to false: SetUp left none
    // installed.
    EXPECT_FALSE(SetErrorHandler(mine));
    ShowError(QStringLiteral("SetPosInBuf"), QStringLiteral("x"));
    EXPECT_EQ(seen, QStringList{QStringLiteral("SetPosInBuf|x")});
    EXPECT_TRUE(Journal().isEmpty());

    const ErrorHandler previous = SetErrorHandler({});
    ASSERT_TRUE(previous);
    // The returned handler is still callable after its removal, so a caller can put it back later.
    previous(QStringLiteral("again"), QString());
    EXPECT_EQ(seen.size(), 2);
}

TEST_F(ErrorNotifierTest, AJournalledReportKeepsItsLineWithAndWithoutAHandler)
{
    ShowErrorAndJournal(QStringLiteral("VASBufferReadyLeft"));
    // With no handler the report itself already becomes a journal line, so journalling it as well
    // must not write it twice.
    EXPECT_EQ(Journal().count("Error in \"VASBufferReadyLeft\""), 1); // once, not twice, without a handler

    QStringList seen;
    SetErrorHandler([&](const QString& step, const QString&) { seen << step; });
    ShowErrorAndJournal(QStringLiteral("VASBufferReadyLeft"), QStringLiteral("channel 3"));
    EXPECT_EQ(seen, QStringList{QStringLiteral("VASBufferReadyLeft")});
    EXPECT_TRUE(Journal().contains("Error in \"VASBufferReadyLeft\": channel 3\r"));
}

TEST_F(ErrorNotifierTest, AFailingHandlerStillLeavesTheReportInTheJournal)
{
    // The exception must not leave ShowError; the report falls back to the journal instead.
    SetErrorHandler([](const QString&, const QString&) { throw std::runtime_error("no screen"); });
    EXPECT_NO_THROW(ShowError(QStringLiteral("Tune")));
    EXPECT_TRUE(Journal().contains("Error in \"Tune\""));
}

TEST_F(ErrorNotifierTest, ReportsFromAWorkerThreadReachTheHandlerOnTheApplicationThread)
{
    QCoreApplication* app = TestApp();
    QStringList seen;
    QThread* handlerThread = nullptr;
    SetErrorHandler([&](const QString& step, const QString&) {
        seen << step;
        handlerThread = QThread::currentThread();
    });
    std::thread worker([] { ShowError(QStringLiteral("WP.LoadNextBlock")); });
    worker.join();
    // The worker has finished, yet the handler has not run: the call waits in the application's
    // event queue until the lines below deliver it.
    EXPECT_TRUE(seen.isEmpty()); // handed over, not run on the worker
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, QStringList{QStringLiteral("WP.LoadNextBlock")});
    EXPECT_EQ(handlerThread, app->thread());
}

TEST_F(ErrorNotifierTest, AWorkerWithoutAHandlerWritesTheJournalAtOnce)
{
    TestApp();
    // No events are processed here, so the line must be in the journal by the time the worker
    // ends.
    std::thread worker([] { ShowError(QStringLiteral("CheckDrive"), QStringLiteral("not ready")); });
    worker.join();
    EXPECT_TRUE(Journal().contains("Error in \"CheckDrive\": not ready"));
}

} // namespace
