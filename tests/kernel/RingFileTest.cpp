#include "kernel/RingFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

class RingFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString ring = dir.filePath(QStringLiteral("ring.bin"));

    // A ring of 4 blocks of 1024 bytes filled with 0xEE, so untouched bytes show.
    void makeRing(qint64 blocks = 4, qint64 blockSize = 1024)
    {
        std::vector<char> fill(size_t(blocks * blockSize), char(0xEE));
        ASSERT_TRUE(WriteRange64(ring, fill.data(), qint64(fill.size()), true, 0));
    }
    QByteArray contents()
    {
        QFile f(ring);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    static std::vector<char> pattern(size_t n)
    {
        std::vector<char> v(n);
        for (size_t i = 0; i < n; ++i)
            v[i] = char(i % 251);
        return v;
    }
};

TEST(BlockCountTest, RoundsUp)
{
    struct Case {
        qint64 count, size, blocks;
    } cases[] = {
        {0, 1024, 0}, {1, 1024, 1}, {1024, 1024, 1}, {1025, 1024, 2}, {5000, 1024, 5}, {100, 0, 0}, {-5, 1024, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlockCount(c.count, c.size), c.blocks) << c.count << "/" << c.size;
}

TEST_F(RingFileTest, WriteSplitsAtTheEndOfTheRing)
{
    makeRing();
    const auto data = pattern(3000);
    // Position 2048 is block 2: 2048 bytes fit up to the end, the other 952 wrap to offset 0.
    EXPECT_EQ(RingWrite(ring, data.data(), 4, 1024, 3000, 2048), 5120);
    const QByteArray c = contents();
    ASSERT_EQ(c.size(), 4096);
    EXPECT_EQ(QByteArray(data.data(), 2048), c.mid(2048, 2048));
    EXPECT_EQ(QByteArray(data.data() + 2048, 952), c.left(952));
    EXPECT_EQ(char(0xEE), c.at(952)); // the rest of block 0 is untouched
}

TEST_F(RingFileTest, PositionsMapToBlocks)
{
    struct Case {
        qint64 position;
        qint64 offset;
        qint64 next;
    } cases[] = {
        {0, 0, 1024}, // block 0
        {1, 1024, 2048}, // an unaligned position rounds up to the next block
        {4096, 0, 5120}, // block 4 of a 4-block ring is block 0 again
        {1023, 1024, 2048}, {3 * 1024, 3072, 4096},
    };
    for (const auto& c : cases) {
        makeRing();
        const char byte = 0x11;
        EXPECT_EQ(RingWrite(ring, &byte, 4, 1024, 1, c.position), c.next) << c.position;
        EXPECT_EQ(contents().at(int(c.offset)), byte) << c.position;
    }
}

TEST_F(RingFileTest, ReadMirrorsWriteAcrossTheWrap)
{
    makeRing();
    const auto data = pattern(3000);
    const qint64 pos = 7 * 1024; // block 3: 1024 bytes at the end, 1976 wrap
    ASSERT_EQ(RingWrite(ring, data.data(), 4, 1024, 3000, pos), 10 * 1024);
    std::vector<char> back(3000);
    EXPECT_EQ(RingRead(ring, back.data(), 4, 1024, 3000, pos), 10 * 1024);
    EXPECT_EQ(back, data);
}

TEST_F(RingFileTest, PlainModeUsesBytePositions)
{
    const auto data = pattern(100);
    EXPECT_EQ(RingWrite(ring, data.data(), 0, 1, 100, 0), 100);
    EXPECT_EQ(RingWrite(ring, data.data(), 0, 1, 100, 100), 200);
    std::vector<char> back(100);
    EXPECT_EQ(RingRead(ring, back.data(), 0, 1, 100, 100), 200);
    EXPECT_EQ(back, data);
}

TEST_F(RingFileTest, FailuresAreReportedNotHidden)
{
    std::vector<char> buf(10);
    // Reading a missing file, past the end, or a write larger than the ring all fail.
    EXPECT_EQ(RingRead(dir.filePath(QStringLiteral("missing")), buf.data(), 4, 1024, 10, 0), -1);
    EXPECT_EQ(RingRead(dir.filePath(QStringLiteral("missing")), buf.data(), 0, 0, 10, 0), -1);
    makeRing();
    EXPECT_EQ(RingRead(ring, buf.data(), 0, 0, 10, 4090), -1);
    std::vector<char> big(5000);
    EXPECT_EQ(RingWrite(ring, big.data(), 4, 1024, 5000, 0), -1);
    EXPECT_EQ(RingWrite(QStringLiteral("/nonexistent-dir/x"), big.data(), 4, 1024, 10, 0), -1);
    EXPECT_NE(LastRangeError(), 0);
}

TEST_F(RingFileTest, CopyToFileFollowsTheRing)
{
    makeRing(100, 1024);
    const auto data = pattern(3000);
    // Record 99 of a 100-record ring: 1024 bytes at the end, the rest at the start.
    const qint64 start = 99 * 1024;
    ASSERT_EQ(RingWrite(ring, data.data(), 100, 1024, 3000, start), 102 * 1024);
    const QString dest = dir.filePath(QStringLiteral("out.bin"));
    // An older, longer file of that name leaves no tail behind.
    std::vector<char> old(10000, 'x');
    ASSERT_TRUE(WriteRange64(dest, old.data(), 10000, true, 0));
    EXPECT_EQ(RingCopyToFile(ring, 100, 1024, dest, 3000, start), 3000);
    QFile f(dest);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(data.data(), 3000));
}

TEST_F(RingFileTest, CopyLargerThanOneChunk)
{
    const qint64 blocks = 300, size = 1024;
    makeRing(blocks, size);
    const auto data = pattern(200000);
    const qint64 start = 250 * size;
    ASSERT_GT(RingWrite(ring, data.data(), blocks, size, 200000, start), 0);
    const QString dest = dir.filePath(QStringLiteral("big.bin"));
    EXPECT_EQ(RingCopyToFile(ring, blocks, size, dest, 200000, start), 200000);
    QFile f(dest);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(data.data(), 200000));
}

TEST_F(RingFileTest, ACopyThatFailsLeavesTheDestinationAsItWas)
{
    makeRing(4, 1024);
    const QString dest = dir.filePath(QStringLiteral("kept.bin"));
    std::vector<char> old(100, 'x');
    ASSERT_TRUE(WriteRange64(dest, old.data(), 100, true, 0));
    // More bytes than the ring file holds: the read of the last chunk fails.
    EXPECT_LT(RingCopyToFile(ring, 0, 0, dest, 200000, 0), 200000);
    QFile f(dest);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(100, 'x'));
    // A missing ring copies nothing; an empty range still makes an empty file.
    EXPECT_EQ(RingCopyToFile(dir.filePath(QStringLiteral("none.pkc")), 4, 1024, dest, 10, 0), 0);
    const QString empty = dir.filePath(QStringLiteral("empty.bin"));
    EXPECT_EQ(RingCopyToFile(dir.filePath(QStringLiteral("none.pkc")), 4, 1024, empty, 0, 0), 0);
    EXPECT_TRUE(QFileInfo(empty).isFile());
}

TEST_F(RingFileTest, CopyToMissingDriveRootFailsAtOnce)
{
    makeRing();
    EXPECT_EQ(RingCopyToFile(ring, 4, 1024, QStringLiteral("/no-such-root-folder/a/b.wav"), 100, 0), -1);
}

TEST_F(RingFileTest, WriteRange64KeepsOtherBytesAndCreatesAtPosition)
{
    const char a[] = "abc";
    // A new file written at a position is created with that position (the gap reads as zeros).
    ASSERT_TRUE(WriteRange64(ring, a, 3, false, 10));
    QByteArray c = contents();
    ASSERT_EQ(c.size(), 13);
    EXPECT_EQ(c.mid(10), QByteArray("abc"));
    ASSERT_TRUE(WriteRange64(ring, "Z", 1, false, 0));
    EXPECT_EQ(contents().left(1), QByteArray("Z"));
    EXPECT_EQ(contents().size(), 13);
    // The create flag empties the file.
    ASSERT_TRUE(WriteRange64(ring, "Q", 1, true, 0));
    EXPECT_EQ(contents(), QByteArray("Q"));
}

} // namespace
