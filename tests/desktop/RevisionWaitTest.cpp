// The revision's wait window over the nightly run: its title and the step it is at, "Stop" ending the run after
// the day it is at, and the window gone when the run ends.

#include "config/Cfg.h"
#include "db/DbHandshake.h"
#include "db/RecordSchema.h"
#include "maint/Tfrm_SvDBRev.h"
#include "maint/ui/TRevisionWait.h"
#include "platform/clock/TClock.h"
#include "kernel/Journal.h"
#include "kernel/Kernel.h"
#include "kernel/TTM.h"
#include "signal/RecordingTable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(RevisionWait, ShowsEachStepAndStopsTheRunAfterTheDayItIsAt)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString db = tmp.path() + QStringLiteral("/db/");
    DbHandshake::SetLockFilePath(tmp.path() + QStringLiteral("/handshake.lock"));
    CfgDefaults();
    SetJournalFolder(tmp.path() + QStringLiteral("/SJ/"));
    EditRunFolders([&](TRunFolders& f) { f.dbDir = db; });
    const QDate today(2026, 12, 15);
    TClock clock;
    clock.SetWallSource([today] { return QDateTime(today, QTime(3, 0, 0, 200)).toMSecsSinceEpoch(); });
    // Five days whose one call the ring of channel 1 has long come round to.
    for (int back = 1; back <= 5; ++back) {
        const QDate day = today.addDays(-back);
        WriteRecordingTable(db, RecordSchema::DayTableName(day),
                            {{.channel = 1, .startTime = OleDateAt(day, 9, 0), .lenPos = 5}});
    }
    Tfrm_SvDBRev core(nullptr, &clock);
    core.Rings = [] {
        TRingState rings;
        rings.Of(1).capacity = 100;
        rings.Of(1).packPos = 1000;
        return rings;
    };
    TRevisionWait view(core);
    // The run waits at its first step until the test has looked at the window and pressed "Stop" (the window's own
    // connection comes first, so the text is on its way to the window then).
    QSemaphore firstStep;
    bool held = false;
    QObject::connect(
        &core, &Tfrm_SvDBRev::WaitText, &core,
        [&](const QString&) {
            if (!held) {
                held = true;
                firstStep.acquire();
            }
        },
        Qt::DirectConnection);

    ASSERT_TRUE(core.StartRevision());
    TWaitWindow* window = view.Window();
    ASSERT_NE(window, nullptr);
    QElapsedTimer guard; // only against a hang
    guard.start();
    while (!(window->isVisible() && !window->StatusPanel()->text().isEmpty()) && guard.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), Tfrm_SvDBRev::WaitTitle());
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" - DB revision")));
    EXPECT_EQ(window->StatusPanel()->text(), QStringLiteral("Checking ") + DateText(today.addDays(-1)));

    QTest::mouseClick(window->StopButton(), Qt::LeftButton);
    EXPECT_TRUE(TM().StopRequested(TWorkerKind::Revision)) << "Stop reaches the run at once";
    firstStep.release();
    core.WaitForEnd();
    QApplication::processEvents();

    // The day it was at is done; the four before it wait for the next night.
    const TRevisionOutcome out = core.LastOutcome();
    EXPECT_TRUE(out.stopped);
    EXPECT_EQ(out.deleted, QStringList{RecordSchema::DayTableName(today.addDays(-1))});
    for (int back = 2; back <= 5; ++back)
        EXPECT_TRUE(QFileInfo::exists(db + RecordSchema::DayTableName(today.addDays(-back)))) << back;
    EXPECT_FALSE(window->isVisible()) << "the window goes with the run";
    SetJournalFolder(QString());
}

} // namespace
