// Line supervision on a test line driven through the voice activation switch: a silent line, a constant hum and
// a clipped line each raise their alert once, repeat it while the fault lasts and clear it when the line is
// well, and reach the journal, the published state (with the plugin status) and the metrics file. Hours of line
// run in seconds on the card's stream clock.

#include "CaptureFixtures.h"
#include "WaitFor.h"
#include "health/HealthState.h"
#include "health/TAlertRoutes.h"
#include "health/THealthMonitor.h"
#include "kernel/Journal.h"
#include "platform/files/SafeFile.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr int BlockFrames = 2000; // a quarter second at 8000 frames per second

// One quarter second whose left samples follow the pattern (right: silence).
QByteArray Block(const std::function<quint8(int)>& left)
{
    QByteArray b(BlockFrames * 2, char(128));
    for (int f = 0; f < BlockFrames; ++f)
        b[2 * f] = char(left(f));
    return b;
}

const QByteArray kSilence = Block([](int) { return quint8(128); });
const QByteArray kHum = Block([](int f) { return quint8(f % 2 ? 168 : 88); }); // -10 dB, above the switch level
const QByteArray kQuiet = Block([](int f) { return quint8(f % 2 ? 138 : 118); }); // -22 dB: sound, no clipping
const QByteArray kClipped = Block([](int f) { return quint8(f % 2 ? 255 : 0); }); // every sample at full scale

struct Case {
    const char* name;
    TAlertKind kind;
    const QByteArray* bad;
    int badMinutes;
    int raisedByMinute; // the alert is raised within this many minutes of the bad stretch
    const QByteArray* good;
    int goodMinutes;
};

class LineSupervision : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        root_ = tmp_.path() + QStringLiteral("/");
        SetJournalFolder(root_ + QStringLiteral("SJ/"));
        // A working morning: the dead-line check counts.
        clock_.SetWallSource([] { return QDateTime(QDate(2023, 11, 14), QTime(10, 0)).toMSecsSinceEpoch(); });
        vas_ = std::make_unique<TVAS>(nullptr, &clock_, 0);
        vas_->WriteToFile = false;
        vas_->SetDeviceFactory([this](int slot, int) -> std::unique_ptr<TWaveDevice> {
            auto line = std::make_unique<FakeLine>(&lineLog_, &clock_, slot);
            line_ = line.get();
            return line;
        });
        monitor_ = std::make_unique<THealthMonitor>(&clock_);
        THealthSettings s;
        s.RepeatMin = 10;
        s.ToDesktop = false;
        s.MetricsFile = root_ + QStringLiteral("sorva.prom");
        THealthChannel& c = s.Channel[1];
        c.DeadMin = 5;
        c.StuckMin = 30;
        c.StuckPct = 0; // the long recording is the case here
        c.ClipPct = 1;
        monitor_->SetSettings(s, 20);
        routes_.SetSettings(s);
        monitor_->Attach(vas_.get());
        vas_->OnChangeState = [this](TVAS*, int ch, bool& on) { monitor_->ChannelState(ch, on); };
        QObject::connect(monitor_.get(), &THealthMonitor::AlertEvent, &routes_, [this](const TAlertEvent& e) {
            events_.push_back(e);
            routes_.Route(e);
        });
        vas_->DisableAll(); // as the settings window does: only started channels are measured
        vas_->SetThreshold(1, -36);
        vas_->SetOffDelay(1, 2);
        ASSERT_EQ(vas_->StartChannel(1), WaveOk);
        ASSERT_NE(line_, nullptr);
    }
    void TearDown() override
    {
        monitor_.reset();
        vas_.reset();
        SetJournalFolder(QString());
    }

    void Play(const QByteArray& block, int minutes)
    {
        for (int k = 0; k < minutes * 60 * 4; ++k)
            line_->Push(block);
    }
    int Count(TAlertKind kind, TAlertEvent::Type type) const
    {
        int n = 0;
        for (const TAlertEvent& e : events_)
            n += e.alert.kind == kind && e.type == type ? 1 : 0;
        return n;
    }
    const TAlertEvent* First(TAlertKind kind, TAlertEvent::Type type) const
    {
        for (const TAlertEvent& e : events_) {
            if (e.alert.kind == kind && e.type == type)
                return &e;
        }
        return nullptr;
    }

    QTemporaryDir tmp_;
    QString root_;
    TClock clock_;
    FakeLine::Log lineLog_;
    FakeLine* line_ = nullptr;
    std::unique_ptr<TVAS> vas_;
    std::unique_ptr<THealthMonitor> monitor_;
    TAlertRoutes routes_;
    std::vector<TAlertEvent> events_;
};

TEST_P(LineSupervision, RaisesRepeatsAndClearsItsAlertEverywhere)
{
    const Case& c = GetParam();
    const qint64 startMs = clock_.NowMs(0);
    Play(*c.bad, c.badMinutes);

    ASSERT_EQ(Count(c.kind, TAlertEvent::Type::Raised), 1) << c.name;
    const TAlertEvent* raised = First(c.kind, TAlertEvent::Type::Raised);
    EXPECT_LE(raised->atMs - startMs, qint64(c.raisedByMinute) * 60000) << c.name;
    EXPECT_EQ(raised->alert.subject, 1);
    // Repeated every ten minutes of line while it lasts.
    const int expectedRepeats = int((clock_.NowMs(0) - raised->atMs) / (10 * 60000));
    EXPECT_EQ(Count(c.kind, TAlertEvent::Type::Repeated), expectedRepeats) << c.name;
    EXPECT_GE(expectedRepeats, 1) << c.name;
    // No other alert came with it.
    for (const TAlertEvent& e : events_)
        EXPECT_EQ(e.alert.kind, c.kind) << c.name << ": " << e.text.toStdString();

    // The published state: the plugin says WARNING with the alert's line; the metrics file has it.
    ASSERT_TRUE(monitor_->Publish());
    QByteArray bytes;
    ASSERT_TRUE(ReadRegularFile(HealthStateFile(), &bytes));
    THealthSnapshot s;
    QString error;
    ASSERT_TRUE(ParseHealthState(bytes, &s, &error)) << error.toStdString();
    const THealthReport r = MakeHealthReport(true, {}, s, s.updatedMs, true);
    EXPECT_EQ(r.status, TSeverity::Warning) << c.name;
    ASSERT_EQ(r.lines.size(), 1);
    ASSERT_EQ(monitor_->Book().Active().size(), 1u);
    EXPECT_EQ(r.lines[0], QStringLiteral("WARNING: ") + monitor_->Book().Active()[0].text); // the text as it is now
    QByteArray metrics;
    ASSERT_TRUE(ReadRegularFile(root_ + QStringLiteral("sorva.prom"), &metrics));
    EXPECT_TRUE(metrics.contains("sorva_alert_active{kind=\"" + AlertKindName(c.kind).toLatin1()
                                 + "\",subject=\"1\",severity=\"warning\"} 1\n"))
        << metrics.toStdString();
    EXPECT_TRUE(metrics.contains("sorva_channel_alerts{channel=\"1\"} 1\n")) << metrics.toStdString();

    Play(*c.good, c.goodMinutes);
    EXPECT_EQ(Count(c.kind, TAlertEvent::Type::Cleared), 1) << c.name;
    EXPECT_EQ(Count(c.kind, TAlertEvent::Type::Raised), 1) << c.name;
    EXPECT_TRUE(monitor_->Book().Active().empty());
    ASSERT_TRUE(monitor_->Publish());
    ASSERT_TRUE(ReadRegularFile(HealthStateFile(), &bytes));
    ASSERT_TRUE(ParseHealthState(bytes, &s, &error));
    EXPECT_EQ(MakeHealthReport(true, {}, s, s.updatedMs, true).status, TSeverity::Ok);

    // The journal has the alert, its repeats and its end.
    QByteArray journal;
    ASSERT_TRUE(ReadRegularFile(DayJournalFileName(QDate::currentDate()), &journal));
    const QString text = QString::fromUtf8(journal);
    EXPECT_TRUE(text.contains(QStringLiteral("Alert: ") + raised->text)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Alert repeated: "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Alert cleared: ") + First(c.kind, TAlertEvent::Type::Cleared)->text));
}

INSTANTIATE_TEST_SUITE_P(Lines, LineSupervision,
                         ::testing::Values(Case{"silent line", TAlertKind::DeadLine, &kSilence, 17, 5, &kQuiet, 1},
                                           Case{"constant hum", TAlertKind::StuckOpen, &kHum, 45, 31, &kSilence, 1},
                                           Case{"clipped line", TAlertKind::Clipping, &kClipped, 12, 2, &kQuiet, 2}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             std::replace(n.begin(), n.end(), ' ', '_');
                             return n;
                         });

} // namespace

namespace {

// A channel switched off sends no more blocks: its alert ends with the next sweep, not never.
class LineSwitchedOff : public LineSupervision {};

TEST_F(LineSwitchedOff, ItsAlertsEnd)
{
    Play(kSilence, 6);
    ASSERT_TRUE(monitor_->Book().IsActive(TAlertKind::DeadLine, 1));
    vas_->StopChannel(1);
    monitor_->StartPublishing(20);
    EXPECT_TRUE(WaitFor([this] { return monitor_->Book().Active().empty(); }));
    monitor_->StopPublishing();
    ASSERT_FALSE(events_.empty());
    EXPECT_EQ(events_.back().type, TAlertEvent::Type::Cleared);
}

} // namespace
