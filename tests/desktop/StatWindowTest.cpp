// The statistics window over its core: the grid and the chart show what the computation found, a channel without
// calls shows 0 and "----", the time-filter switch computes the range again, and the range fields open the date and
// time pickers (a date chosen while the filter is on computes again).

#include "config/Cfg.h"
#include "controls/ui/TDateTimeDlg.h"
#include "db/DbHandshake.h"
#include "maint/Tfrm_SvStat.h"
#include "maint/ui/TStatWindow.h"
#include "kernel/TTM.h"
#include "signal/RecordingTable.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

// Lets the worker finish and its queued result arrive.
void waitForResult(Tfrm_SvStat& core)
{
    while (core.Computing())
        TM().WaitFor(TWorkerKind::Statistics, 100);
    QCoreApplication::processEvents();
}

// Channel 3 has 10 and 20 minutes today; channel 1 one call five days ago; four channels in use; rings that have
// not come round (every row counts).
class StatWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        const QString db = tmp.path() + QStringLiteral("/db/");
        DbHandshake::SetLockFilePath(tmp.path() + QStringLiteral("/handshake.lock"));
        CfgDefaults();
        EditRunFolders([&](TRunFolders& f) { f.dbDir = db; });
        EditRunFolders([&](TRunFolders& f) { f.channels = 4; });
        WriteRecordingTable(db, RecordSchema::DayTableName(today),
                            {{.channel = 3, .startTime = OleDateAt(today, 9, 0), .lenTime = 10 / 1440.0, .lenPos = 10},
                             {.channel = 3,
                              .startTime = OleDateAt(today, 10, 0),
                              .lenTime = 20 / 1440.0,
                              .startPos = 10,
                              .lenPos = 20}});
        WriteRecordingTable(
            db, RecordSchema::DayTableName(today.addDays(-5)),
            {{.channel = 1, .startTime = OleDateAt(today.addDays(-5), 9, 0), .lenTime = 1 / 24.0, .lenPos = 60}});
        core.Rings = [] {
            TRingState rings;
            for (int ch = 1; ch <= MaxChannels; ++ch)
                rings.Of(ch).capacity = 1000;
            return rings;
        };
        core.RevDeep = [] { return 30; };
    }

    QTemporaryDir tmp;
    const QDate today = QDate::currentDate();
    Tfrm_SvStat core;
};

TEST_F(StatWindow, GridAndChartShowTheHoursPerChannelAndTheFilterComputesAgain)
{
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

// Clicks a range field of the window; the dialog it opens is answered by `answer` as soon as it shows.
template <typename Window>
void pickInField(TStatWindow& window, const char* field, const std::function<void(Window&)>& answer)
{
    auto* edit = window.findChild<QLineEdit*>(QLatin1String(field));
    ASSERT_NE(edit, nullptr) << field;
    bool answered = false;
    QTimer::singleShot(0, &window, [&] {
        auto* dialog = qobject_cast<Window*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answered = true;
        answer(*dialog);
    });
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_TRUE(answered) << field << ": no dialog opened";
}

TEST_F(StatWindow, TheRangeFieldsOpenTheirPickersAndAChosenDateComputesAgainWhileFiltered)
{
    std::atomic<int> runs{0};
    QObject::connect(
        &core, &Tfrm_SvStat::Started, &core, [&runs] { ++runs; }, Qt::DirectConnection);
    TStatWindow window(core);
    window.show();
    waitForResult(core);
    auto* startDate = window.findChild<QLineEdit*>(QStringLiteral("InV_StartDate"));
    ASSERT_NE(startDate, nullptr);
    EXPECT_EQ(startDate->text(), today.addDays(-7).toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(window.Grid()->item(0, 1)->text(), QStringLiteral("1")) << "five days ago is inside the 30 days";

    // Filter off: a date is taken but nothing is computed again.
    int before = runs;
    pickInField<TDateWindow>(window, "InV_StartDate", [&](TDateWindow& d) {
        d.SetDate(today.addDays(-3));
        d.OkButton()->click();
    });
    EXPECT_EQ(core.StartDate, today.addDays(-3));
    EXPECT_EQ(startDate->text(), today.addDays(-3).toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(runs, before);

    // Filter on: from three days ago, the call of five days ago no longer counts.
    window.FilterButton()->click();
    waitForResult(core);
    EXPECT_EQ(window.Grid()->item(0, 1)->text(), QStringLiteral("0"));
    // A date chosen while it is on computes again with the new range: from six days ago it counts again.
    before = runs;
    pickInField<TDateWindow>(window, "InV_StartDate", [&](TDateWindow& d) {
        d.SetDate(today.addDays(-6));
        d.OkButton()->click();
    });
    waitForResult(core);
    EXPECT_EQ(runs, before + 1);
    EXPECT_EQ(window.Grid()->item(0, 1)->text(), QStringLiteral("1"));

    // A cancelled picker changes nothing and computes nothing.
    before = runs;
    pickInField<TDateWindow>(window, "InV_StopDate", [&](TDateWindow& d) {
        d.SetDate(today.addDays(-1));
        d.reject();
    });
    EXPECT_EQ(core.StopDate, today);
    EXPECT_EQ(runs, before);

    // The time picker: the field shows the time chosen (the times do not narrow the days counted).
    pickInField<TTimeWindow>(window, "InV_StopTime", [&](TTimeWindow& t) {
        t.SetTime(QTime(18, 30));
        t.accept();
    });
    waitForResult(core);
    EXPECT_EQ(window.findChild<QLineEdit*>(QStringLiteral("InV_StopTime"))->text(), QStringLiteral("18:30:00"));
    EXPECT_EQ(window.Grid()->item(2, 1)->text(), QStringLiteral("2"));
    window.close();
}

} // namespace
