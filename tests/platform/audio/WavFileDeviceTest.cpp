// The virtual card and the device choice: a sound file delivered in quarter-second blocks in the card's
// format, its end and loop, and clear failures for missing or unreadable files and devices.

#include "platform/audio/AlsaDevices.h"
#include "platform/audio/TAlsaCaptureDevice.h"
#include "platform/audio/TWavFileDevice.h"
#include "platform/audio/WaveDeviceFactory.h"
#include "platform/clock/TClock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sndfile.h>

#include <vector>

namespace {

QCoreApplication* App()
{
    static int argc = 1;
    static char name[] = "test_platform";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return app;
}

// Writes 8-bit stereo frames (left, right) of the given values.
bool WriteFrames(const QString& file, const std::vector<std::pair<quint8, quint8>>& frames, int rate = 8000)
{
    // The fields not set below must be zero, as libsndfile reads the whole structure when it
    // creates a file.
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
    SNDFILE* sf = sf_open(QFile::encodeName(file).constData(), SFM_WRITE, &info);
    if (!sf)
        return false;
    // Samples are interleaved, left before right, so frame n starts at byte 2 * n.
    std::vector<unsigned char> raw;
    for (auto [l, r] : frames) {
        raw.push_back(l);
        raw.push_back(r);
    }
    // sf_write_raw counts bytes, not frames. With two bytes per frame, 5000 frames must report
    // 10000, and a short write counts as failure.
    const bool ok = sf_write_raw(sf, raw.data(), sf_count_t(raw.size())) == sf_count_t(raw.size());
    sf_close(sf);
    return ok;
}

// What a device has sent so far. An empty ended means that it is still running, so a device has to
// give a reason text even for a normal end.
struct Delivery {
    std::vector<QByteArray> blocks;
    QString ended;
    int opened = 0;
};

// Runs the loop until the device ended or delivered `blocks` blocks (a guard ends a run that hangs).
void RunUntil(TWaveDevice& device, Delivery& d, size_t blocks = SIZE_MAX)
{
    // Each pass sleeps until an event comes. The guard timer is such an event too, so a silent
    // device wakes the loop after 60 seconds instead of blocking it. With the default block count,
    // only the end of the sound stops the wait.
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    guard.start(60000);
    while (d.ended.isEmpty() && d.blocks.size() < blocks && guard.isActive())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    // A fatal failure leaves only this function; the calling test goes on with its own checks.
    ASSERT_TRUE(guard.isActive()) << "the device hung";
}

// Call this before Open, or an early signal could be missed. The handlers write into d by
// reference, so it must exist while events are being processed.
void Watch(TWaveDevice& device, Delivery& d)
{
    QObject::connect(&device, &TWaveDevice::Opened, [&d] { ++d.opened; });
    QObject::connect(&device, &TWaveDevice::BlockReady, [&d](const QByteArray& b) { d.blocks.push_back(b); });
    QObject::connect(&device, &TWaveDevice::Ended, [&d](const QString& r) { d.ended = r; });
}

class WavFileDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        ASSERT_TRUE(tmp_.isValid());
        // A constant wall time means that any change in the slot's time comes from the stream.
        clock_.SetWallSource([] { return qint64(1000000); });
    }
    QTemporaryDir tmp_;
    TClock clock_;
};

TEST_F(WavFileDevice, FastModeDeliversTheFileAndDrivesTheSlotClock)
{
    const QString file = tmp_.filePath(QStringLiteral("a.wav"));
    std::vector<std::pair<quint8, quint8>> frames;
    // The left channel counts up and the right one counts down, so a sample tells its place in the
    // file and swapped channels would show.
    for (int i = 0; i < 5000; ++i)
        frames.push_back({quint8(i % 256), quint8(255 - i % 256)});
    ASSERT_TRUE(WriteFrames(file, frames));
    TWavFileDevice device(TVirtualCard{file, false, false}, 4, &clock_);
    Delivery d;
    Watch(device, d);
    TWaveFormat format;
    ASSERT_EQ(device.Open(format, format.QuarterSecondBytes()), WaveOk);
    EXPECT_TRUE(clock_.IsStreamDriven(4));
    RunUntil(device, d);
    EXPECT_EQ(d.opened, 1);
    // A quarter second is 2000 frames or 4000 bytes, so 5000 frames arrive as 2000, 2000 and 1000.
    ASSERT_EQ(d.blocks.size(), 3u);
    EXPECT_EQ(d.blocks[0].size(), 4000);
    EXPECT_EQ(d.blocks[2].size(), 2000) << "the last block is short";
    // Block 1 starts at frame 2000. 2000 % 256 is 208 on the left, and the right channel holds 47.
    EXPECT_EQ(quint8(d.blocks[1][0]), 2000 % 256);
    EXPECT_EQ(quint8(d.blocks[1][1]), 255 - 2000 % 256);
    EXPECT_FALSE(d.ended.isEmpty());
    // 5000 / 8000 of a second is 625 ms, added to the fixed start of 1000000.
    EXPECT_EQ(clock_.NowMs(4), 1000000 + 625) << "5000 frames at 8000 per second";
}

TEST_F(WavFileDevice, LoopStartsAgainAndCloseStopsDelivery)
{
    const QString file = tmp_.filePath(QStringLiteral("loop.wav"));
    std::vector<std::pair<quint8, quint8>> frames;
    // The two halves have different values, so a jump back to the start of the file is visible in
    // the samples.
    for (int i = 0; i < 3000; ++i)
        frames.push_back({quint8(i < 1500 ? 10 : 20), 128});
    ASSERT_TRUE(WriteFrames(file, frames));
    TWavFileDevice device(TVirtualCard{file, false, true}, 0, &clock_);
    Delivery d;
    Watch(device, d);
    TWaveFormat format;
    ASSERT_EQ(device.Open(format, format.QuarterSecondBytes()), WaveOk);
    // A looping card does not end by itself, so the block count has to stop the wait.
    RunUntil(device, d, 4);
    device.Close();
    // The count is taken after Close, and pending events are then handled. A block still queued at
    // that point would raise it.
    const size_t seen = d.blocks.size();
    QCoreApplication::processEvents();
    EXPECT_EQ(d.blocks.size(), seen) << "nothing arrives after Close";
    // One pass of the event loop may deliver several blocks, so more than four is allowed.
    ASSERT_GE(seen, 4u);
    // Block 2 holds frames 2000..2999 and then the file's frames 0..999 again.
    EXPECT_EQ(quint8(d.blocks[1][0]), 20);
    // Byte 2000 is frame 1000 of this block, which is frame 3000 of the stream and so frame 0 of
    // the file again. No gap or short block marks the seam.
    EXPECT_EQ(quint8(d.blocks[1][2000]), 10);
    EXPECT_TRUE(d.ended.isEmpty());
}

TEST_F(WavFileDevice, UnusableFilesFailWithAClearReason)
{
    const QString garbage = tmp_.filePath(QStringLiteral("garbage.wav"));
    QFile f(garbage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("RIFF\x10\0\0\0WAVEnot really a sound file");
    f.close();
    const QString empty = tmp_.filePath(QStringLiteral("empty.wav"));
    // A well-formed WAV header without frames. The card below is set to loop, and a loop over
    // nothing could not deliver a block.
    ASSERT_TRUE(WriteFrames(empty, {}));
    // Something other than a file is named for what it is (and a FIFO does not hold the opener).
    const QString fifo = tmp_.filePath(QStringLiteral("fifo.wav"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = tmp_.filePath(QStringLiteral("folder.wav"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString device = tmp_.filePath(QStringLiteral("device.wav"));
    // The link has an ordinary name, so the reason must come from what it points to.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    // An empty reason is contained in every text, so those rows check only the result code and
    // that the message names the file.
    struct Case {
        QString file;
        int result;
        QString reason;
    } cases[] = {
        {tmp_.filePath(QStringLiteral("missing.wav")), WaveErrBadDevice, QStringLiteral("the file does not exist")},
        {garbage, WaveErrBadFormat, QString()},
        {empty, WaveErrBadFormat, QString()},
        {fifo, WaveErrBadDevice, QStringLiteral("is not a regular file (it is a FIFO)")},
        {folder, WaveErrBadDevice, QStringLiteral("is not a regular file (it is a directory)")},
        {device, WaveErrBadDevice, QStringLiteral("is not a regular file (it is a device)")},
    };
    for (const Case& c : cases) {
        TWavFileDevice card(TVirtualCard{c.file, false, true}, 0, &clock_);
        TWaveFormat format;
        EXPECT_EQ(card.Open(format, format.QuarterSecondBytes()), c.result) << c.file.toStdString();
        EXPECT_TRUE(card.ErrorText().contains(c.file)) << card.ErrorText().toStdString();
        EXPECT_TRUE(card.ErrorText().contains(c.reason)) << card.ErrorText().toStdString();
        EXPECT_FALSE(card.IsOpen());
        // The same reason where a card slot's file is listed.
        const TSoundFileInfo info = SoundFileInfo(c.file);
        EXPECT_FALSE(info.ok);
        EXPECT_TRUE(info.error.contains(c.reason)) << info.error.toStdString();
    }
}

TEST_F(WavFileDevice, DeviceNumberWithoutDeviceFailsToOpen)
{
    const int count = CaptureDeviceCount();
    // The number is taken from the devices present, so it lies past the last one on any machine.
    auto device = CreateWaveDevice(0, count + 3, TVirtualCard{}, &clock_);
    TWaveFormat format;
    EXPECT_EQ(device->Open(format, format.QuarterSecondBytes()), WaveErrBadDevice);
    EXPECT_TRUE(device->ErrorText().contains(QStringLiteral("does not exist")));
}

TEST_F(WavFileDevice, AlsaCaptureDeliversBlocksInOrder)
{
    // ALSA's null device captures silence on any machine; where even that is missing there is nothing to test.
    TAlsaCaptureDevice device(QStringLiteral("null"));
    Delivery d;
    Watch(device, d);
    TWaveFormat format;
    const int result = device.Open(format, format.QuarterSecondBytes());
    if (result != WaveOk)
        GTEST_SKIP() << "no ALSA null device: " << device.ErrorText().toStdString();
    // Silence has no end, so three blocks are enough and the test closes the device itself.
    RunUntil(device, d, 3);
    device.Close();
    EXPECT_EQ(d.opened, 1);
    ASSERT_GE(d.blocks.size(), 3u);
    EXPECT_EQ(d.blocks[0].size(), 4000);
    // Card 97 stands for hardware that is not there. Any failure code will do, but the device must
    // also give a text for it.
    TAlsaCaptureDevice missing(QStringLiteral("hw:97,0"));
    EXPECT_NE(missing.Open(format, format.QuarterSecondBytes()), WaveOk);
    EXPECT_FALSE(missing.ErrorText().isEmpty());
}

} // namespace
