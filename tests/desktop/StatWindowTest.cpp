// The statistics window over its core: the grid and the chart show what the computation found, a channel without
// calls shows 0 and "----", and the time-filter switch computes the range again.

#include "config/Cfg.h"
#include "db/DbHandshake.h"
#include "maint/Tfrm_SvStat.h"
#include "maint/ui/TStatWindow.h"
#include "shell/threads/TTM.h"
#include "signal/RecordingTable.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Lets the worker finish and its queued result arrive.
void waitForResult(Tfrm_SvStat& core)
{
    while (core.Computing())
        TM().WaitFor(TWorkerKind::Statistics, 100);
    QCoreApplication::processEvents();
}

TEST(StatWindow, GridAndChartShowTheHoursPerChannelAndTheFilterComputesAgain)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString db = tmp.path() + QStringLiteral("/db/");
    DbHandshake::SetLockFilePath(tmp.path() + QStringLiteral("/handshake.lock"));
    CfgDefaults();
    Cfg.DB_Dir = db;
    Cfg.nChnl = 4;
    const QDate today = QDate::currentDate();
    // Channel 3 has 10 and 20 minutes today; channel 1 one call five days ago.
    WriteRecordingTable(db, RecordSchema::DayTableName(today),
                        {{.channel = 3, .startTime = OleDateAt(today, 9, 0), .lenTime = 10 / 1440.0, .lenPos = 10},
                         {.channel = 3, .startTime = OleDateAt(today, 10, 0), .lenTime = 20 / 1440.0, .startPos = 10,
                          .lenPos = 20}});
    WriteRecordingTable(db, RecordSchema::DayTableName(today.addDays(-5)),
                        {{.channel = 1, .startTime = OleDateAt(today.addDays(-5), 9, 0), .lenTime = 1 / 24.0,
                          .lenPos = 60}});

    Tfrm_SvStat core;
    core.Rings = [] {
        TRingState rings;
        for (int ch = 1; ch <= MaxChannels; ++ch)
            rings.Of(ch).capacity = 1000;
        return rings;
    };
    core.RevDeep = [] { return 30; };
    TStatWindow window(core);
    window.show();
    waitForResult(core);

    QTableWidget* grid = window.Grid();
    EXPECT_EQ(grid->item(2, 1)->text(), QStringLiteral("2"));
    EXPECT_EQ(grid->item(2, 2)->text(), QStringLiteral("0.500"));
    EXPECT_TRUE(grid->item(2, 5)->text().endsWith(QStringLiteral("( 00:20:00 )")));
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("0"));
    EXPECT_EQ(grid->item(1, 3)->text(), QStringLiteral("----"));
    EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("1.000"));
    EXPECT_FALSE(grid->isRowHidden(3));
    EXPECT_TRUE(grid->isRowHidden(4)); // channels beyond the four in use
    auto* series = qobject_cast<QBarSeries*>(window.Chart()->chart()->series().value(0));
    ASSERT_NE(series, nullptr);
    QBarSet* hours = series->barSets().value(0);
    ASSERT_EQ(hours->count(), 4);
    EXPECT_DOUBLE_EQ(hours->at(0), 1.0);
    EXPECT_DOUBLE_EQ(hours->at(2), 0.5);
    EXPECT_EQ(window.StatePanel()->text(), QStringLiteral("Statistics is ready"));
    EXPECT_TRUE(window.FilterButton()->isEnabled());

    // The filter on over the last three days: the call of five days ago no longer counts.
    core.StartDate = today.addDays(-2);
    window.FilterButton()->click();
    waitForResult(core);
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("0"));
    EXPECT_EQ(grid->item(2, 1)->text(), QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(hours->at(0), 0.0);
    window.close();
}

} // namespace
