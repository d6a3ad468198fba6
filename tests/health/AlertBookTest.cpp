// The life of an alert: raised once, repeated at its interval while it lasts, cleared once with its message.

#include "health/TAlertBook.h"
#include "platform/clock/TClock.h"

#include <gtest/gtest.h>

namespace {

constexpr qint64 T0 = 1700000000000;

struct Log {
    std::vector<TAlertEvent> events;
    // Joins the event types in the order they arrived, so one string comparison checks their
    // number, kind and order.
    QString Types() const
    {
        QStringList t;
        for (const TAlertEvent& e : events)
            t << AlertEventTypeName(e.type);
        return t.join(QLatin1Char(' '));
    }
};

// Drives the book on a clock moved by hand and logs what it reports. clock_ is declared before
// book_, which takes its address on construction.
class AlertBook : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock_.AttachStream(0, T0);
        book_.SetRepeatMs(10 * 60000);
        book_.OnEvent = [this](const TAlertEvent& e) { log_.events.push_back(e); };
    }
    // Minutes count from T0, not from the last call: At(5) then At(10) moves the clock five
    // minutes. The tick then lets the book report a repeat that has come due.
    void At(qint64 minutes)
    {
        clock_.AdvanceStream(0, T0 + minutes * 60000);
        book_.Tick();
    }
    TClock clock_;
    TAlertBook book_{&clock_};
    Log log_;
};

TEST_F(AlertBook, RaisedOnceRepeatedAtItsIntervalClearedOnce)
{
    book_.Raise(TAlertKind::DeadLine, 3, TSeverity::Warning, QStringLiteral("dead"), 0);
    At(5);
    book_.Raise(TAlertKind::DeadLine, 3, TSeverity::Warning, QStringLiteral("still dead"), 0); // no news
    At(10);
    At(15);
    At(20);
    book_.Clear(TAlertKind::DeadLine, 3, QStringLiteral("back"));
    book_.Clear(TAlertKind::DeadLine, 3, QStringLiteral("back again")); // not active: nothing
    At(40);
    // With a ten-minute interval the repeats fall at minutes 10 and 20; the ticks at 5, 15 and,
    // after the clear, 40 add nothing.
    EXPECT_EQ(log_.Types(), QStringLiteral("raised repeated repeated cleared"));
    EXPECT_EQ(log_.events[1].atMs, T0 + 10 * 60000);
    EXPECT_EQ(log_.events[1].text, QStringLiteral("still dead")); // the text follows the problem
    EXPECT_EQ(log_.events[3].text, QStringLiteral("back"));
    // The second raise at minute 5 changed the text but not the start of the alert.
    EXPECT_EQ(log_.events[3].alert.sinceMs, T0);
    EXPECT_TRUE(book_.Active().empty());
}

TEST_F(AlertBook, AWorseProblemIsRaisedAgainAndSubjectsAreApart)
{
    book_.Raise(TAlertKind::CaptureLost, 1, TSeverity::Warning, QStringLiteral("a"), 0);
    book_.Raise(TAlertKind::CaptureLost, 2, TSeverity::Warning, QStringLiteral("b"), 0);
    book_.Raise(TAlertKind::CaptureLost, 1, TSeverity::Critical, QStringLiteral("a worse"), 0);
    book_.Raise(TAlertKind::CaptureLost, 1, TSeverity::Warning, QStringLiteral("a better"), 0); // no event
    EXPECT_EQ(log_.Types(), QStringLiteral("raised raised raised"));
    // Subject 1 went back from Critical to Warning without an event, yet the worst level follows
    // it down.
    EXPECT_EQ(book_.Worst(), TSeverity::Warning);
    // Four raises leave two alerts, one for each subject.
    ASSERT_EQ(book_.Active().size(), 2u);
    book_.Raise(TAlertKind::DeadLine, 1, TSeverity::Critical, QStringLiteral("c"), 0);
    EXPECT_EQ(book_.Worst(), TSeverity::Critical);
}

TEST_F(AlertBook, ALongGapGivesOneRepeatAndZeroIntervalNone)
{
    book_.Raise(TAlertKind::Clipping, 4, TSeverity::Warning, QStringLiteral("clip"), 0);
    At(300); // five hours without a tick: one repeat, not thirty
    EXPECT_EQ(log_.Types(), QStringLiteral("raised repeated"));
    // An interval of zero turns repeats off, even for an alert that is already active.
    book_.SetRepeatMs(0);
    At(600);
    EXPECT_EQ(log_.Types(), QStringLiteral("raised repeated"));
}

} // namespace
