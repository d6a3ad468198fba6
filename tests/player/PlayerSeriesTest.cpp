// The player's series, loop, fragment, seek and one-second steps, played on the null output as fast as it
// decodes: what each action hands to the output, frame by frame, and what the window shows.

#include "PlayerFixture.h"

#include "kernel/Kernel.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>

#include <sndfile.h>

namespace {

const QDateTime Start(QDate(2026, 12, 14), QTime(9, 5, 7));

class PlayerSeries : public PlayerFixture {
protected:
    // Three records of channel 3, 1, 2 and 3 seconds long, started a minute apart, in the play folder.
    QString makeThreeRecords()
    {
        const QString folder = path("Play");
        QDir().mkpath(folder);
        for (int k = 1; k <= 3; ++k)
            EXPECT_TRUE(WriteRampSound(
                folder + "/" + ExportNames::DefaultName(Start.addSecs(60 * k), 3, TExportFormat::Wav), k, 1000 * k));
        return folder;
    }
};

} // namespace

// Three records play one after the other: each opens at track position 0 with the track bar up to its length
// in milliseconds minus one, plays whole, and the next starts when the track bar reaches its maximum. After the
// third the series stops (loop off).
TEST_F(PlayerSeries, ThreeRecordsPlayInSeries)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const auto restoreLocale = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    const QString folder = makeThreeRecords();
    player->SetLoopMode(false);
    player->PlayFolder(folder);
    ASSERT_EQ(player->SeriesCount, 3);
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(player->SeriesIndex, k);
        EXPECT_EQ(player->TrackMin, 0);
        EXPECT_EQ(player->TrackMax, 1000 * k - 1);
        EXPECT_EQ(player->StepMs, 1000); // one second of sound, whatever the length
        EXPECT_EQ(player->SeriesText(), QStringLiteral("Call %1 of 3").arg(k));
        EXPECT_EQ(player->RecordStart, Start.addSecs(60 * k));
        EXPECT_EQ(player->RecordChannel, 3);
        EXPECT_EQ(player->PlayState, int(Tfrm_SvPlr::StatePlaying));
        EXPECT_TRUE(player->Playing());
        EXPECT_FALSE(player->Buttons.Start);
        // The start as the database window's grid shows it (a 24-hour locale), never with the month's name.
        EXPECT_EQ(player->SummaryText(),
                  QStringLiteral("Channel: 03       Begin: 14.12.26  09:%1:07   Length: 00:00:0%2   ")
                      .arg(5 + k, 2, 10, QLatin1Char('0'))
                      .arg(k));
        EXPECT_EQ(TakeRuns(), (std::vector<TPlayedRun>{{k, 0, 8000 * k}}));
        PlayOutAndTick();
    }
    EXPECT_EQ(player->SeriesIndex, 0);
    EXPECT_EQ(player->PlayState, int(Tfrm_SvPlr::StateStopped));
    EXPECT_FALSE(player->Playing());
    EXPECT_TRUE(player->Buttons.Start);
    EXPECT_FALSE(player->Buttons.Stop);
    EXPECT_EQ(player->TrackPos, 0);
    EXPECT_TRUE(TakeRuns().empty());
    EXPECT_TRUE(messages.empty());
}

// Loop mode is on when the player is made: after the third record the first plays again.
TEST_F(PlayerSeries, LoopModeStartsTheSeriesAgain)
{
    EXPECT_TRUE(player->LoopMode);
    player->PlayFolder(makeThreeRecords());
    for (int k = 0; k < 3; ++k)
        PlayOutAndTick();
    EXPECT_EQ(player->SeriesIndex, 1);
    EXPECT_EQ(player->PlayState, int(Tfrm_SvPlr::StatePlaying));
    EXPECT_EQ(TakeRuns(), (std::vector<TPlayedRun>{{1, 0, 8000}, {2, 0, 16000}, {3, 0, 24000}, {1, 0, 8000}}));
}

// "Previous record" after the second opens the first and leaves "Next record" at the second; on the first it
// replays the first.
TEST_F(PlayerSeries, PreviousRecord)
{
    player->SetLoopMode(false);
    player->PlayFolder(makeThreeRecords());
    PlayOutAndTick(); // the second plays
    ASSERT_EQ(player->SeriesIndex, 2);
    EXPECT_EQ(TakeRuns(), (std::vector<TPlayedRun>{{1, 0, 8000}, {2, 0, 16000}}));
    player->PlayPrevious();
    EXPECT_EQ(player->SeriesIndex, 1);
    EXPECT_EQ(player->RecordStart, Start.addSecs(60));
    EXPECT_EQ(TakeRuns(), (std::vector<TPlayedRun>{{1, 0, 8000}}));
    player->PlayPrevious();
    EXPECT_EQ(player->SeriesIndex, 1);
    EXPECT_EQ(player->RecordStart, Start.addSecs(60));
    EXPECT_EQ(TakeRuns(), (std::vector<TPlayedRun>{{1, 0, 8000}}));
    player->PlayNext();
    EXPECT_EQ(player->SeriesIndex, 2);
    EXPECT_EQ(player->RecordStart, Start.addSecs(120));
    EXPECT_EQ(TakeRuns(), (std::vector<TPlayedRun>{{2, 0, 16000}}));
}

// Fragment marks at 25 % and 50 % of a 4-second record: play covers exactly frames 8000..16000 and stops (loop
// off) or plays them again (loop on).
TEST_F(PlayerSeries, FragmentPlaysExactlyTheMarkedPart)
{
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop);
        const QString folder = path(loop ? "Loop" : "Once");
        QDir().mkpath(folder);
        ASSERT_TRUE(WriteRampSound(folder + "/" + ExportNames::DefaultName(Start, 5, TExportFormat::Wav), 7, 4000));
        player->SetLoopMode(loop);
        player->PlayFolder(folder);
        TakeRuns();
        player->SetFragmentMode(true);
        player->TrackChanged(player->TrackValueAt(0.25), true);
        player->MarkFragBegin();
        player->TrackChanged(player->TrackValueAt(0.5), true);
        player->MarkFragEnd();
        EXPECT_DOUBLE_EQ(player->FragBegin, 1000.0 / 3999.0);
        EXPECT_EQ(player->TrackValueAt(player->FragBegin), 1000);
        EXPECT_EQ(player->TrackValueAt(player->FragEnd), 2000);
        player->Stop();
        TakeRuns();
        player->Play();
        EXPECT_EQ(TakeRuns(), (std::vector<TPlayedRun>{{7, 8000, 8000}}));
        PlayOutAndTick();
        if (loop) {
            EXPECT_EQ(player->TrackPos, 2000);
            EXPECT_EQ(player->PlayState, int(Tfrm_SvPlr::StatePlaying));
            EXPECT_EQ(TakeRuns(), (std::vector<TPlayedRun>{{7, 8000, 8000}}));
        } else {
            EXPECT_EQ(player->PlayState, int(Tfrm_SvPlr::StateStopped));
            EXPECT_TRUE(TakeRuns().empty());
        }
        player->CloseWindow();
        EXPECT_FALSE(QFileInfo::exists(folder));
    }
}

// A 10-minute record: the one-second buttons move by a second of sound (not a thousandth of the record); a step,
// and a drag of the track bar, go on playing from exactly the frame of the new position.
TEST_F(PlayerSeries, SeekAndOneSecondStepsLandOnTheRightFrame)
{
    ASSERT_TRUE(WriteRampSound(path(ExportNames::DefaultName(Start, 1, TExportFormat::Wav)), 9, 600000));
    player->SetLoopMode(false);
    player->PlayFolder(dir.path());
    ASSERT_EQ(player->StepMs, 1000);
    EXPECT_EQ(TakeRuns(), (std::vector<TPlayedRun>{{9, 0, 4800000}}));
    ASSERT_EQ(player->Engine().PositionMs(), 599999);

    player->StepBackward();
    EXPECT_EQ(player->TrackPos, 598999);
    EXPECT_EQ(TakeRuns(), (std::vector<TPlayedRun>{{9, 598999 * 8, 4800000 - 598999 * 8}}));

    player->TrackChanged(300000, true);
    EXPECT_EQ(TakeRuns(), (std::vector<TPlayedRun>{{9, 2400000, 2400000}}));
    EXPECT_EQ(player->RelTimeText(), "00:05:00");
    EXPECT_EQ(player->AbsTimeText(), TimeText(Start.addSecs(300).time()));

    // Stopped, a step only moves the position: nothing plays.
    player->Stop();
    EXPECT_EQ(player->Engine().PositionMs(), 0);
    player->StepForward();
    player->StepForward();
    EXPECT_EQ(player->Engine().PositionMs(), 2000);
    EXPECT_EQ(player->Engine().PositionFrame(), 16000);
    // The five-second keys, and a click on the oscillogram, move the same way.
    player->JumpForward();
    EXPECT_EQ(player->Engine().PositionMs(), 7000);
    player->JumpBackward();
    player->JumpBackward();
    EXPECT_EQ(player->Engine().PositionMs(), 0);
    player->SeekTo(123456);
    EXPECT_EQ(player->Engine().PositionFrame(), 123456 * 8);
    EXPECT_EQ(player->RelTimeText(), "00:02:03");
    EXPECT_TRUE(TakeRuns().empty());
    // Paused, the same.
    player->Play();
    TakeRuns();
    player->SetPaused(true);
    EXPECT_EQ(player->PlayState, int(Tfrm_SvPlr::StatePaused));
    player->StepBackward();
    EXPECT_EQ(player->Engine().PositionMs(), 598999);
    EXPECT_TRUE(TakeRuns().empty());
}

// A name without the record form gives a message and no sound, and the series stays at that file; a file that
// cannot be played gives a message and is deleted, and the next start plays the next file.
TEST_F(PlayerSeries, FilesThatCannotPlay)
{
    player->SetLoopMode(false);
    const QString folder = path("Bad");
    QDir().mkpath(folder);
    ASSERT_TRUE(WriteRampSound(folder + "/a.WAV", 1, 1000));
    player->PlayFolder(folder);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(player->SeriesIndex, 0);
    EXPECT_FALSE(player->FileOpen);

    const QString broken = folder + "/" + ExportNames::DefaultName(Start, 2, TExportFormat::Wav);
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a sound");
    f.close();
    QFile::remove(folder + "/a.WAV");
    ASSERT_TRUE(
        WriteRampSound(folder + "/" + ExportNames::DefaultName(Start.addSecs(1), 2, TExportFormat::Wav), 2, 500));
    messages.clear();
    player->PlayFolder(folder);
    EXPECT_EQ(messages.size(), 2u); // the header, then the sound
    EXPECT_FALSE(QFileInfo::exists(broken));
    EXPECT_FALSE(player->FileOpen);
    EXPECT_EQ(player->SeriesIndex, 1);
    player->PlayNext();
    EXPECT_TRUE(player->FileOpen);
    EXPECT_EQ(TakeRuns(), (std::vector<TPlayedRun>{{2, 0, 4000}}));
}

// Closing the player removes the play folder and everything in it.
TEST_F(PlayerSeries, ClosingRemovesThePlayFolder)
{
    const QString folder = makeThreeRecords();
    player->PlayFolder(folder);
    player->CloseWindow();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_FALSE(player->FileOpen);
    EXPECT_FALSE(player->LoopMode);
    EXPECT_FALSE(player->FragmentMode);
    EXPECT_FALSE(player->Playing());
}

// While the sound plays in time: a pause keeps exactly the frame heard last, the frames queued after it are
// dropped, and play goes on from that frame; a seek while playing goes on from the frame of the new position.
TEST_F(PlayerSeries, PauseAndSeekWhilePlaying)
{
    TSteppedPlaybackClock stepped;
    outputClock = &stepped;
    ASSERT_TRUE(WriteRampSound(path(ExportNames::DefaultName(Start, 1, TExportFormat::Wav)), 4, 10000));
    player->SetLoopMode(false);
    player->PlayFolder(dir.path());

    // The output plays a second, the time moving on each time it waits (never past what it has queued, so it
    // never runs dry), and waits again.
    qint64 due = 0;
    while ((due = stepped.WaitForSleep()) >= 0 && due <= 1000000)
        stepped.AdvanceTo(due);
    ASSERT_GT(due, 1000000);
    // Paused at the moment the output wakes next: it has heard the frames up to then (125 us each at 8000 Hz).
    player->SetPaused(true);
    stepped.AdvanceTo(due);
    ASSERT_TRUE(player->Engine().WaitWhilePlaying(60000));
    const qint64 heard = due / 125;
    EXPECT_EQ(player->Engine().PositionFrame(), heard);
    EXPECT_EQ(player->Engine().PositionMs(), heard / 8);
    const std::vector<TPlayedRun> before = TakeRuns();
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].first, 0);
    EXPECT_GT(before[0].frames, heard); // the queue, dropped by the pause

    player->SetPaused(false);
    ASSERT_GE(stepped.WaitForSleep(), 0);
    player->TrackChanged(6000, true); // a drag of the track bar while playing
    stepped.AdvanceTo(stepped.WaitForSleep());
    ASSERT_GE(stepped.WaitForSleep(), 0);
    stepped.RunFree(); // the rest plays at once
    const std::vector<TPlayedRun> after = TakeRuns();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].first, heard);
    EXPECT_EQ(after[1], (TPlayedRun{4, 48000, 80000 - 48000}));
}

// Another pace plays the same sound in fewer or more frames of output at the sound's own rate: at 2x every other
// frame, at 0.5x each frame twice (the frames between interpolated); the position reaches the end either way,
// and a seek at 2x goes on from the frame asked for.
TEST_F(PlayerSeries, SpeedPlaysTheSoundFasterOrSlower)
{
    ASSERT_TRUE(WriteRampSound(path(ExportNames::DefaultName(Start, 1, TExportFormat::Wav)), 5, 1000));
    player->SetLoopMode(false);
    struct Case {
        double speed;
        qint64 outputFrames;
    };
    for (const Case c : {Case{1.0, 8000}, Case{2.0, 4000}, Case{0.5, 16000}, Case{1.25, 6400}}) {
        SCOPED_TRACE(c.speed);
        player->SetSpeed(c.speed);
        player->PlayFolder(dir.path());
        const std::vector<TPlayedRun> runs = TakeRuns();
        qint64 total = 0;
        for (const TPlayedRun& run : runs) {
            EXPECT_EQ(run.sound, 5);
            total += run.frames;
        }
        EXPECT_EQ(total, c.outputFrames);
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs.front().first, 0);
        EXPECT_GE(runs.back().first + runs.back().frames, 7999 - 1);
        EXPECT_EQ(player->Engine().PositionMs(), 999);
        if (c.speed == 2.0) {
            for (size_t i = 0; i < runs.size(); ++i)
                ASSERT_EQ(runs[i], (TPlayedRun{5, qint64(2 * i), 1}));
            player->SeekTo(500); // after the end of the range: play goes on from there
            const std::vector<TPlayedRun> after = TakeRuns();
            ASSERT_FALSE(after.empty());
            EXPECT_EQ(after.front(), (TPlayedRun{5, 4000, 1}));
            EXPECT_EQ(after.size(), 2000u);
        }
    }
}

// The volume scales every sample the output gets; it is kept with the player's settings.
TEST_F(PlayerSeries, VolumeScalesTheSamples)
{
    const QString file = path(ExportNames::DefaultName(Start, 1, TExportFormat::Wav));
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* sf = sf_open(file.toLocal8Bit().constData(), SFM_WRITE, &info);
    ASSERT_TRUE(sf);
    const std::vector<qint16> samples(800, qint16(-12000));
    ASSERT_EQ(sf_writef_short(sf, samples.data(), 800), 800);
    sf_close(sf);
    player->SetLoopMode(false);
    for (const int percent : {100, 50, 0}) {
        SCOPED_TRACE(percent);
        player->SetVolume(percent);
        player->PlayFolder(dir.path());
        ASSERT_TRUE(player->Engine().WaitWhilePlaying(60000));
        const std::vector<qint16> played = TakeMono();
        ASSERT_EQ(played.size(), 800u);
        EXPECT_EQ(played.front(), qint16(-12000 * percent / 100));
        EXPECT_EQ(played.back(), qint16(-12000 * percent / 100));
    }
}
