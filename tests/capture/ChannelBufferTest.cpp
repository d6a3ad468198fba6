// The ring arithmetic of the channel buffer: section and ring sizes, record positions, padding and the wrap.

#include "capture/ChannelBuffer.h"

#include <gtest/gtest.h>

namespace {

TEST(ChannelBuffer, SectionSizeIsRoundedUpToWholeUnits)
{
    struct Case {
        int bits;
        quint32 rate;
        int minutes;
        qint64 section;
    } cases[] = {
        {8, 8000, 5, 2400256}, // the defaults: ring 9601024 with 4 sections
        {8, 8000, 1, 480256},  {16, 8000, 5, 4800512},
        {8, 1024, 1, 62464}, // 61440 is a whole number of units: one unit more
        {8, 8000, 0, 480256}, // a section length below one minute counts as one
    };
    for (const Case& c : cases)
        EXPECT_EQ(SectionBytesFor(c.bits, c.rate, c.minutes), c.section) << c.bits << "/" << c.rate << "/" << c.minutes;
}

TEST(ChannelBuffer, RecordsStartAtWholeUnitsAndWrapBeforeTheRingEnds)
{
    // Sizes S = 2048, R = 8192: records closing with less than S + 1024 bytes of ring left wrap to offset 0.
    struct Step {
        qint64 bytes; // written into the record
        qint64 pos; // reported start
        qint64 nextPos; // logical start of the next record
        qint64 nextOffset; // its file offset
    } steps[] = {
        {1000, 0, 1024, 1024},     {0, 1024, 1024, 1024}, // a record of no bytes is reported and moves nothing
        {2048, 1024, 3072, 3072},  {2000, 3072, 5120, 5120}, // 5120 + 1024 > 8192 - 2048? no: 6144 is not above 6144
        {100, 5120, 8192, 0}, // 6144 + 1024 > 6144: wrap to the next multiple of R
        {2048, 8192, 10240, 2048},
    };
    TRecordRing ring;
    ring.Configure(2048, 4);
    ASSERT_EQ(ring.RingSize(), 8192);
    for (const Step& s : steps) {
        ring.Add(s.bytes);
        const TRecordRing::Record r = ring.Close();
        EXPECT_EQ(r.pos, s.pos);
        EXPECT_EQ(r.size, s.bytes);
        EXPECT_EQ(ring.WritePos(), s.nextPos);
        EXPECT_EQ(ring.FileOffset(), s.nextOffset);
    }
}

TEST(ChannelBuffer, RecordReachingSectionSizeAsksToBeClosed)
{
    TRecordRing ring;
    ring.Configure(2048, 4);
    EXPECT_FALSE(ring.Add(2000));
    EXPECT_TRUE(ring.Add(2000));
    EXPECT_EQ(ring.Close().size, 4000);
}

TEST(ChannelBuffer, RecordRunningPastTheRingEndLeavesTheNextAtItsRingOffset)
{
    // A record that starts at the last allowed unit and is cut one block past the section size ends beyond R;
    // its padding crosses R. The next record must start at the file offset its logical position names.
    TRecordRing ring;
    ring.Configure(4096, 3); // R = 12288, last start R - S - 1024 = 7168
    ring.Add(7168);
    ring.Close(); // next at 7168
    ASSERT_EQ(ring.WritePos(), 7168);
    ring.Add(4096 + 1000); // cut one 1000-byte block past S: ends at 12264
    ring.Add(1000); // ... and one more block: ends at 13264, past R
    const TRecordRing::Record r = ring.Close();
    EXPECT_EQ(r.pos, 7168);
    EXPECT_EQ(ring.WritePos() % ring.RingSize(), ring.FileOffset());
    EXPECT_EQ(ring.FileOffset(), 1024 * ((13264 + 1023) / 1024) - 12288);
}

TEST(ChannelBuffer, SectionCountBelowOneCountsAsOne)
{
    TRecordRing ring;
    ring.Configure(2048, 0);
    EXPECT_EQ(ring.RingSize(), 2048);
    ring.Add(100);
    ring.Close();
    EXPECT_EQ(ring.FileOffset(), 0) << "with one section every record starts at the ring's start";
}

} // namespace
