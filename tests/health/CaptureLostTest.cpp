// A virtual card whose sound file is removed while it plays and put back later: when the line ends the capture
// is lost (a critical alert at once, the record in progress closed and listed), the line is tried again with
// back-off while the file is missing, and recording resumes by itself when the file is back; the alert then
// clears with the length of the gap.

#include "CaptureFixtures.h"
#include "capture/RecordedList.h"
#include "WaitFor.h"
#include "health/HealthState.h"
#include "health/THealthMonitor.h"
#include "kernel/Journal.h"
#include "kernel/TZnIniFile.h"
#include "platform/files/SafeFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include <cstdio>

#include <gtest/gtest.h>

namespace {

constexpr qint64 StartMs = 1700000000000;

class CaptureLost : public CaptureWorkspace {
protected:
    void SetUp() override
    {
        qputenv("SORVA_HOME", (tmp_.path() + QStringLiteral("/")).toUtf8());
        Prepare(2);
        clock_.SetWallSource([] { return StartMs; });
        vx_ = std::make_unique<Tfrm_SvVX>(nullptr, new TVAS(nullptr, &clock_, 0));
        vx_->SetHandOver(handOver_.get());
        monitor_ = std::make_unique<THealthMonitor>(&clock_);
        THealthSettings s;
        s.RetryMaxSec = 1;
        monitor_->SetSettings(s, 20);
        monitor_->SetRetryBaseMs(20);
        monitor_->Attach(vx_->VAS());
        vx_->OnChannelState = [this](int ch, bool on) { monitor_->ChannelState(ch, on); };
        QObject::connect(monitor_.get(), &THealthMonitor::AlertEvent, [this](const TAlertEvent& e) {
            if (e.alert.kind == TAlertKind::CaptureLost)
                events_.push_back(e);
        });
    }
    void TearDown() override
    {
        monitor_.reset();
        CaptureWorkspace::TearDown();
    }
    // Card slot 0 plays the file (as fast as it can, without looping, unless asked); channel 1 records
    // automatically, 2 is off.
    void PlayOnCard(const QString& file, bool realTime = false, bool loop = false)
    {
        TVirtualCard vcard;
        vcard.file = file;
        vcard.realTime = realTime;
        vcard.loop = loop;
        vx_->Settings.DevFile[0] = vcard;
        vx_->Settings.RecState[1] = TRecMode::Automatic;
        vx_->Settings.RecState[2] = TRecMode::Off;
        vx_->ApplySettings();
    }
    quint32 Listed(int ch)
    {
        TZnIniFile::DropCache();
        return RecordedList::RecordedCount(handOver_->ParPath(ch));
    }
    TSeverity Status()
    {
        const THealthSnapshot s = monitor_->Snapshot();
        return MakeHealthReport(true, {}, s, s.updatedMs, true).status;
    }

    std::unique_ptr<THealthMonitor> monitor_;
    std::vector<TAlertEvent> events_;
};

// Two calls on the left input; the file ends in the middle of the second one.
const std::vector<SoundPiece> Calls = {{1, 0, 0}, {2, 0.5, 0}, {3, 0, 0}, {2, 0.5, 0}};

TEST_F(CaptureLost, RecordingResumesWhenTheFileIsBackAndNothingBeforeTheGapIsLost)
{
    const QString file = root_ + QStringLiteral("line.wav");
    ASSERT_TRUE(WriteTestSound(file, Calls));
    PlayOnCard(file);
    ASSERT_TRUE(vx_->VAS()->CardOf(1)->Active());
    // The file goes while the card plays it (the card still reads what it opened, to its end).
    ASSERT_TRUE(QFile::remove(file));

    ASSERT_TRUE(WaitFor([this] { return !events_.empty(); })) << "no capture-lost alert";
    EXPECT_EQ(events_[0].type, TAlertEvent::Type::Raised);
    EXPECT_EQ(events_[0].alert.severity, TSeverity::Critical);
    EXPECT_EQ(events_[0].alert.subject, 1); // card 1
    EXPECT_EQ(Status(), TSeverity::Critical);
    // Both calls are listed: the one cut by the end of the line was closed, not lost.
    EXPECT_EQ(Listed(1), 2u);

    // Tried again, with back-off, while the file is missing; still lost.
    ASSERT_TRUE(WaitFor([this] { return monitor_->Retries(0) >= 2; }));
    EXPECT_TRUE(monitor_->Lost(0));
    EXPECT_FALSE(vx_->VAS()->CardOf(1)->Active());
    ASSERT_EQ(events_.size(), 1u) << "raised once while it lasts";

    ASSERT_TRUE(WriteTestSound(file, Calls));
    ASSERT_TRUE(WaitFor([this] { return !monitor_->Lost(0); })) << "the line did not come back";
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[1].type, TAlertEvent::Type::Cleared);
    EXPECT_TRUE(events_[1].text.contains(QStringLiteral("capture is back"))) << events_[1].text.toStdString();
    EXPECT_EQ(Status(), TSeverity::Ok);

    // Recording resumed by itself: the file plays again to its end (now an ordinary end: the file is there).
    ASSERT_TRUE(WaitFor([this] { return Listed(1) == 4u && !vx_->VAS()->CardOf(1)->Active(); }))
        << "listed " << Listed(1);
    EXPECT_EQ(events_.size(), 2u);
    QByteArray journal;
    ASSERT_TRUE(ReadRegularFile(DayJournalFileName(QDate::currentDate()), &journal));
    EXPECT_TRUE(journal.contains("Health: card 1: capture lost, gap begins")) << journal.toStdString();
    EXPECT_TRUE(journal.contains("Health: card 1: capture is back, gap of")) << journal.toStdString();
}

} // namespace

namespace {

TEST_F(CaptureLost, ALineThatDoesNotOpenAtTheStartIsLostUntilItComes)
{
    const QString file = root_ + QStringLiteral("later.wav");
    PlayOnCard(file);
    ASSERT_FALSE(vx_->VAS()->CardOf(1)->Active());
    monitor_->StartFailed(0, vx_->VAS()->LastStartError(1));
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].alert.severity, TSeverity::Critical);
    EXPECT_TRUE(events_[0].text.contains(QStringLiteral("later.wav"))) << events_[0].text.toStdString();

    ASSERT_TRUE(WriteTestSound(file, Calls));
    ASSERT_TRUE(WaitFor([this] { return !monitor_->Lost(0); }));
    ASSERT_TRUE(WaitFor([this] { return Listed(1) == 2u && !vx_->VAS()->CardOf(1)->Active(); }));
    EXPECT_EQ(events_.size(), 2u);
}

} // namespace

namespace {

// A card that plays in real time and loops would read the file it opened for good: the removed or replaced file
// is seen within a second, long before any end, and the line comes back once a file is at the path again.
TEST_F(CaptureLost, ARemovedOrReplacedFileIsSeenWhileItIsRead)
{
    struct Case {
        const char* name;
        bool replace; // another file is renamed onto the path at once (else the file is removed for a while)
    };
    clock_.SetWallSource([] { return QDateTime::currentMSecsSinceEpoch(); }); // the card runs in real time
    const std::vector<SoundPiece> line = {{20, 0.5, 0}, {10, 0, 0}};
    for (const Case c : {Case{"removed", false}, Case{"replaced", true}}) {
        SCOPED_TRACE(c.name);
        events_.clear();
        const quint32 before = Listed(1);
        const QString file = root_ + QStringLiteral("live-%1.wav").arg(QLatin1String(c.name));
        // Half a minute of line with a call, looped: at real time no end comes within the test.
        ASSERT_TRUE(WriteTestSound(file, line));
        PlayOnCard(file, true, true);
        ASSERT_TRUE(vx_->VAS()->CardOf(1)->Active());
        ASSERT_TRUE(WaitFor([this] { return vx_->VAS()->GetState(1); })) << "the call did not start";

        if (c.replace) {
            const QString other = file + QStringLiteral(".new");
            ASSERT_TRUE(WriteTestSound(other, line));
            ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()), 0);
        } else {
            ASSERT_TRUE(QFile::remove(file));
        }
        ASSERT_TRUE(WaitFor([this] { return !events_.empty(); })) << "no capture-lost alert";
        EXPECT_EQ(events_[0].type, TAlertEvent::Type::Raised);
        const QString why = QLatin1String(c.replace ? "another file was put in its place" : "the file was removed");
        EXPECT_TRUE(events_[0].text.contains(why)) << events_[0].text.toStdString();
        EXPECT_EQ(Listed(1), before + 1) << "the call in progress is closed and listed";

        if (!c.replace) {
            ASSERT_TRUE(WaitFor([this] { return monitor_->Retries(0) >= 1; }));
            EXPECT_TRUE(monitor_->Lost(0));
            ASSERT_TRUE(WriteTestSound(file, line));
        }
        ASSERT_TRUE(WaitFor([this] { return !monitor_->Lost(0); })) << "the line did not come back";
        ASSERT_EQ(events_.size(), 2u);
        EXPECT_EQ(events_[1].type, TAlertEvent::Type::Cleared);
        ASSERT_TRUE(WaitFor([this] { return vx_->VAS()->GetState(1); })) << "recording did not resume";
        vx_->Settings.RecState[1] = TRecMode::Off;
        vx_->ApplySettings();
        ASSERT_TRUE(WaitFor([&] { return Listed(1) == before + 2; }));
    }
}

} // namespace
