// One file played to its end on a null output with a virtual clock: the whole sound reaches the output, Ended
// comes once, and a file that cannot be opened is refused with its reason.

#include "platform/audio/TNullPlaybackDevice.h"
#include "player/TFilePlay.h"
#include "support/TestSound.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>

TEST(FilePlay, PlaysToTheEndAndSaysSoOnce)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("one.wav"));
    ASSERT_TRUE(WriteSoundBytes(file, QByteArray(8000, char(140)))); // one second
    TVirtualPlaybackClock clock;
    std::atomic<qint64> frames{0};
    TFilePlay play([] { return QStringLiteral("null"); });
    play.SetDeviceFactory([&] {
        auto device = std::make_unique<TNullPlaybackDevice>(&clock);
        device->Tap = [&](const qint16*, qint64 count, int) { frames += count; };
        return device;
    });
    int ended = 0;
    QString error = QStringLiteral("none yet");
    QObject::connect(&play, &TFilePlay::Ended, [&](const QString& e) {
        ++ended;
        error = e;
    });
    QString why;
    ASSERT_TRUE(play.Play(file, &why)) << why.toStdString();
    EXPECT_TRUE(play.Playing());
    ASSERT_TRUE(play.Engine()->WaitWhilePlaying(60000));
    play.Tick();
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_FALSE(play.Playing());
    EXPECT_EQ(frames.load(), 8000);
    play.Tick();
    EXPECT_EQ(ended, 1);

    // Stop says nothing; a file that is no sound is refused.
    ASSERT_TRUE(play.Play(file, &why));
    play.Stop();
    play.Tick();
    EXPECT_EQ(ended, 1);
    const QString text = dir.filePath(QStringLiteral("text.wav"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("words");
    f.close();
    EXPECT_FALSE(play.Play(text, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(play.Playing());
}
