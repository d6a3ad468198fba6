// The packed sound stream: block plans, ring layout, headers, every pack method through a ring and back.

#include "PackTestUtil.h"
#include "pack/TWavHeader.h"
#include "pack/TWavPack.h"
#include "kernel/RingFile.h"
#include "support/FullVolume.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Packs synthetic 8-bit samples from a channel buffer file into a packed file or ring, reads them
// back as a WAV file or in memory, and checks positions, headers, content and failures. A packing
// run is StartPack, then LoadNextBlock, PackBlock and Append for each block until IsLastBlock. An
// unpacking run is StartUnpack, then ReadNextBlock, DecodeBlock and WriteBlock until
// LastBlockRead. The fixture helpers wrap these loops and return on the first failed step, while
// tests of a single step call it directly. Files live in a temporary folder per test, so file
// names may repeat between tests.
class PackStream : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.path() + "/" + name; }

    // Writes the samples into a channel buffer ring of `records` 1024-byte records at `position`.
    QString makeSource(const QByteArray& samples, qint64 records, qint64 position)
    {
        const QString source = path("VAS01.BUF");
        // Bytes of 128 are silence in unsigned 8-bit sound. The whole buffer exists before the
        // samples are placed, so a read from the wrong position gives silence rather than a short
        // file.
        const QByteArray empty(int(records * 1024), char(128));
        WriteAll(source, empty);
        // The position is in bytes, the ring size in records. Samples that pass the end of the
        // ring go on at offset 0, which the method round trip relies on.
        EXPECT_GE(RingWrite(source, samples.constData(), records, 1024, samples.size(), position), 0);
        return source;
    }

    // Packs the whole recording; false when a step failed.
    static bool packAll(TWavPack& pack)
    {
        // The end is tested after Append because the last block must be stored too; a recording of
        // one block goes through the loop once. PackBlock's outcome is not looked at here, so a
        // test that cares about coding errors checks LastCodingError itself.
        do {
            if (!pack.LoadNextBlock())
                return false;
            pack.PackBlock();
            if (!pack.Append())
                return false;
        } while (!pack.IsLastBlock());
        return true;
    }

    // Unpacks one recording; the WAV file's bytes, or empty when a step failed.
    static QByteArray unpackAll(TWavUnPack& unpack, const QString& source, const QString& target, qint64 ringSize,
                                qint64 position)
    {
        // The ring size is in records and the position in bytes. The position must be that of a
        // block header, not of the sound that follows it.
        if (!unpack.StartUnpack(source, target, ringSize, position))
            return {};
        for (;;) {
            if (!unpack.ReadNextBlock())
                return {};
            // DecodeBlock reports through BlockOk, which has to be checked before the block is
            // written. The target is read back only after the last block has been written.
            unpack.DecodeBlock();
            if (!unpack.BlockOk || !unpack.WriteBlock())
                return {};
            if (unpack.LastBlockRead())
                return ReadAll(target);
        }
    }

    // Called before StartPack. Records of 1024 bytes make the header and the packed block each
    // start on a record boundary, with the rest of the last record as padding. With smp_Freq at 0
    // the samples keep their rate, so method 0 can return them byte for byte.
    static void setUpLikeThePipeline(TWavPack& pack)
    {
        pack.src_CBRec = 1024;
        pack.src_Freq = 8000;
        pack.smp_Freq = 0;
        pack.smp_CBRec = 1024;
    }
};

} // namespace

TEST_F(PackStream, BlockPlans)
{
    // Blocks hold up to 65536 samples: 100000 is 65536 + 34464, and 131071 leaves 65535 for the
    // second block. An exact multiple such as 65536 ends with a full block, not with an extra
    // empty one.
    struct Case {
        qint64 size, blocks, last;
    } cases[] = {{100000, 2, 34464}, {65536, 1, 65536}, {131071, 2, 65535}, {1, 1, 1}};
    for (const auto& c : cases) {
        TWavPack pack;
        ASSERT_TRUE(StartPack(pack, {.source = "src", .size = c.size, .target = path("t.pkc"), .targetRing = 100}));
        EXPECT_EQ(pack.BlockCount, c.blocks) << c.size;
        EXPECT_EQ(pack.LastBlockBytes, c.last) << c.size;
        EXPECT_EQ(pack.Header.TotalBytes(), c.size);
    }
}

TEST_F(PackStream, StartRefusesWhatCannotBePacked)
{
    struct Case {
        const char* what;
        qint64 size;
        int divisor, width, method;
    } cases[] = {{"empty recording", 0, 1, 32, 0}, {"unknown method", 10, 1, 32, 6},
                 {"divisor 0", 10, 0, 32, 0},      {"divisor beyond a byte", 10, 256, 32, 0},
                 {"no image width", 10, 1, 0, 1},  {"over 2 GiB", 3000000000ll, 1, 32, 0}};
    for (const auto& c : cases) {
        TWavPack pack;
        EXPECT_FALSE(StartPack(pack,
                               {.source = "src",
                                .size = c.size,
                                .target = path("t.pkc"),
                                .imageWidth = c.width,
                                .ampDivisor = c.divisor,
                                .targetRing = 100,
                                .method = c.method}))
            << c.what;
        EXPECT_FALSE(pack.LastError.isEmpty()) << c.what;
    }
}

TEST_F(PackStream, HeaderAndA5000ByteBlockOccupySixRecords)
{
    const QByteArray samples = SyntheticSpeech::Make(4992, 1); // "SPk1" of 4992 samples is 5000 bytes
    const QString source = makeSource(samples, 64, 0);
    TWavPack pack;
    setUpLikeThePipeline(pack);
    ASSERT_TRUE(StartPack(
        pack,
        {.source = source, .size = samples.size(), .sourceRing = 64, .target = path("01.pkc"), .targetRing = 100}));
    ASSERT_TRUE(packAll(pack));
    EXPECT_EQ(pack.Header.PackedSize(), 5000);
    // The header takes one record and the 5000 bytes take five (5 * 1024 = 5120), so 6 * 1024 =
    // 6144. RecordBytes includes the header record and the padding, while PackedSize counts
    // neither.
    EXPECT_EQ(pack.TargetPos, 6144);
    EXPECT_EQ(pack.RecordBytes, 6144);
    EXPECT_EQ(pack.RecordBytes / 1024, 6); // LenPos
    const QByteArray ring = ReadAll(path("01.pkc"));
    EXPECT_EQ(ring.left(4), "S7w0");
    EXPECT_EQ(ring.mid(1024, 4), "SPk1");
    EXPECT_EQ(quint8(ring[8]), 24);
    EXPECT_EQ(quint8(ring[18]), 1); // last block
    EXPECT_EQ(quint8(ring[19]), 1); // raw
}

TEST_F(PackStream, BlockWrapsFromTheLastRecordToTheStartOfTheRing)
{
    const QByteArray samples = SyntheticSpeech::Make(2992, 2); // a 3000-byte "SPk1" block
    const QString source = makeSource(samples, 16, 0);
    const QString target = path("02.pkc");
    // The ring file has its full size beforehand, so the size check below shows that the wrapped
    // block did not make it longer.
    WriteAll(target, QByteArray(100 * 1024, '\0'));
    TWavPack pack;
    setUpLikeThePipeline(pack);
    ASSERT_TRUE(StartPack(pack,
                          {.source = source,
                           .size = samples.size(),
                           .sourceRing = 16,
                           .target = target,
                           .targetPos = 98 * 1024,
                           .targetRing = 100}));
    ASSERT_TRUE(packAll(pack));
    const QByteArray ring = ReadAll(target);
    EXPECT_EQ(ring.size(), 100 * 1024);
    EXPECT_EQ(ring.mid(98 * 1024, 4), "S7w0");
    EXPECT_EQ(ring.mid(99 * 1024, 4), "SPk1");
    // Record 99 is the last of the ring: it takes the 8 bytes in front of the samples and 1016
    // samples. The other 2992 - 1016 = 1976 samples go to the start.
    EXPECT_EQ(ring.mid(99 * 1024 + 8, 1016), samples.left(1016));
    EXPECT_EQ(ring.left(1976), samples.mid(1016)); // the rest of the 3000 bytes from offset 0
    // TargetPos is not folded back into the ring: 98 + 1 + 3 = 102 records, although the ring has
    // only 100. Code that needs the offset in the file has to take it modulo the ring size.
    EXPECT_EQ(pack.TargetPos, 102 * 1024); // header record 98, block records 99, 0 and 1

    TWavUnPack unpack;
    const QByteArray wav = unpackAll(unpack, target, path("w.wav"), 100, 98 * 1024);
    EXPECT_EQ(wav.mid(44), samples);
}

TEST_F(PackStream, PositionWithoutABlockHeaderWritesNoWav)
{
    WriteAll(path("03.pkc"), QByteArray(4096, 'x'));
    TWavUnPack unpack;
    // The header is checked before the target is created, so a wrong position leaves no empty WAV
    // file behind.
    EXPECT_FALSE(unpack.StartUnpack(path("03.pkc"), path("none.wav"), 4, 0));
    EXPECT_FALSE(QFileInfo::exists(path("none.wav")));
    EXPECT_FALSE(unpack.LastError.isEmpty());
}

TEST_F(PackStream, AmplitudeDivisorPacksHalfAndUnpacksDouble)
{
    const QByteArray samples(100, char(201));
    const QString source = makeSource(samples, 4, 0);
    TWavPack pack;
    setUpLikeThePipeline(pack);
    ASSERT_TRUE(StartPack(pack,
                          {.source = source,
                           .size = samples.size(),
                           .sourceRing = 4,
                           .target = path("04.pkc"),
                           .ampDivisor = 2,
                           .targetRing = 10}));
    ASSERT_TRUE(packAll(pack));
    const QByteArray ring = ReadAll(path("04.pkc"));
    EXPECT_EQ(quint8(ring[17]), 2);
    // The raw byte is divided, not its distance from the silence value 128: 201 / 2 gives 100.
    // Unpacking doubles it to 200, so the odd unit is lost for good.
    EXPECT_EQ(quint8(ring[1024 + 8]), 100);
    TWavUnPack unpack;
    const QByteArray wav = unpackAll(unpack, path("04.pkc"), path("a.wav"), 10, 0);
    EXPECT_EQ(wav.mid(44), QByteArray(100, char(200)));

    // Without a target the blocks are decoded in memory: no file, the same bytes once the amplitude is restored.
    TWavUnPack inMemory;
    ASSERT_TRUE(inMemory.StartUnpack(path("04.pkc"), QString(), 10, 0));
    EXPECT_EQ(inMemory.RecordSize, 100);
    ASSERT_TRUE(inMemory.ReadNextBlock());
    inMemory.DecodeBlock();
    ASSERT_TRUE(inMemory.BlockOk);
    QByteArray bytes = BytesOf(inMemory.OutputData(), inMemory.OutputSize());
    // DecodeBlock leaves the samples divided. A caller that skips WriteBlock must therefore
    // restore the amplitude itself, with the divisor from the block's header; the bytes are
    // changed in place.
    TWavUnPack::RestoreAmplitude(reinterpret_cast<quint8*>(bytes.data()), bytes.size(), inMemory.Header.AmpDivisor());
    EXPECT_EQ(bytes, QByteArray(100, char(200)));
    EXPECT_EQ(QDir(dir.path()).entryList({"*.wav"}), QStringList{"a.wav"});
}

TEST_F(PackStream, UnpackedWavDeclaresTheRateOfThePacker)
{
    struct Case {
        qint32 srcFreq;
        quint32 declared;
    } cases[] = {{8000, 8000}, {8192, 8192}};
    for (const auto& c : cases) {
        const QByteArray samples = SyntheticSpeech::Make(3000, 3);
        const QString source = makeSource(samples, 4, 0);
        TWavPack pack;
        // Records of one byte and no ring sizes describe a plain file: the packed blocks follow
        // each other without padding.
        pack.src_CBRec = 1;
        pack.smp_CBRec = 1;
        pack.src_Freq = c.srcFreq;
        const QString packed = path(QString("r%1.s7w").arg(c.srcFreq));
        ASSERT_TRUE(StartPack(pack, {.source = source, .size = samples.size(), .target = packed, .method = 3}));
        ASSERT_TRUE(packAll(pack));
        TWavUnPack unpack;
        unpack.smp_CBRec = 1024;
        const QString wavPath = path(QString("r%1.wav").arg(c.srcFreq));
        const QByteArray wav = unpackAll(unpack, packed, wavPath, 0, 0);
        // 3000 samples are 18.75 GSM frames of 160 samples, so the exact length shows that what
        // the codec adds to fill its last frame is cut off.
        ASSERT_EQ(wav.size(), 44 + 3000);
        TWavHeader header(wavPath);
        EXPECT_EQ(header.SamplesPerSec(), c.declared);
        EXPECT_EQ(header.DataSize(), 3000u);
        // The RIFF size leaves out the first 8 bytes of the file: 44 + 3000 - 8 = 3036.
        EXPECT_EQ(header.RiffSize(), 3036u);
    }
}

TEST_F(PackStream, ResamplingTakesTheNearestSample)
{
    auto block = ByteArrayOf(QByteArray("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09", 10));
    // The factor scales the number of elements, and element i is read from position i / factor:
    // with 0.5, ten samples become five, taken from 0, 2, 4, 6 and 8.
    const auto half = TWavPack::Resample(*block, 0.5);
    EXPECT_EQ(BytesOf(half->Data(), half->Count()).toHex(), "0002040608");
    const auto up = TWavPack::Resample(*block, 1.5); // 15 elements, the last ones take the last sample
    EXPECT_EQ(up->Count(), 15);
    EXPECT_EQ((*up)[14], 9);
    EXPECT_EQ((*up)[1], 1); // 1 / 1.5 = 0.67 -> 1
    EXPECT_EQ((*up)[3], 2); // 3 / 1.5 = 2
}

TEST_F(PackStream, FailedRingWriteIsReported)
{
    const QByteArray samples = SyntheticSpeech::Make(2000, 4);
    const QString source = makeSource(samples, 4, 0);
    TWavPack pack;
    setUpLikeThePipeline(pack);
    // The start must succeed here, so the folder is put in the ring file's place only afterwards;
    // the failure then shows up in Append.
    ASSERT_TRUE(StartPack(
        pack, {.source = source, .size = samples.size(), .sourceRing = 4, .target = path("05.pkc"), .targetRing = 10}));
    ASSERT_TRUE(QDir().mkpath(path("05.pkc"))); // a folder where the ring file should be
    ASSERT_TRUE(pack.LoadNextBlock());
    pack.PackBlock();
    EXPECT_FALSE(pack.Append());
    // A block that could not be stored is not counted, so RecordBytes tells only what is really in
    // the ring.
    EXPECT_EQ(pack.RecordBytes, 0);
}

// A ring that cannot be written names why: a full disk, and a folder, a FIFO or a device link at its place,
// each with its own cause, so that the administrator knows what to mend.
TEST_F(PackStream, FailedRingWriteNamesItsCause)
{
    const QByteArray samples = SyntheticSpeech::Make(2000, 4);
    const QString source = makeSource(samples, 4, 0);
    TFullVolume volume(256 * 1024);
    ASSERT_TRUE(volume.Valid());
    struct Case {
        const char* name;
        std::function<QString()> make; // the ring's path, with what stands there
        const char* cause;
    };
    const Case cases[] = {
        {"folder",
         [&] {
             QDir().mkpath(path("f.pkc"));
             return path("f.pkc");
         },
         "it is a directory"},
        {"fifo",
         [&] {
             ::mkfifo(QFile::encodeName(path("p.pkc")).constData(), 0600);
             return path("p.pkc");
         },
         "it is a FIFO"},
        {"device link",
         [&] {
             QFile::link(QStringLiteral("/dev/zero"), path("z.pkc"));
             return path("z.pkc");
         },
         "it is a symbolic link"},
        {"full disk",
         [&] {
             volume.Fill();
             return volume.Path() + QStringLiteral("full.pkc");
         },
         volume.IsTmpfs() ? "No space left on device" : "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString ring = c.make();
        TWavPack pack;
        setUpLikeThePipeline(pack);
        ASSERT_TRUE(StartPack(
            pack, {.source = source, .size = samples.size(), .sourceRing = 4, .target = ring, .targetRing = 10}));
        ASSERT_TRUE(pack.LoadNextBlock());
        pack.PackBlock();
        EXPECT_FALSE(pack.Append());
        EXPECT_TRUE(pack.LastError.contains(QLatin1String(c.cause))) << pack.LastError.toStdString();
        EXPECT_TRUE(pack.LastError.contains(ring)) << pack.LastError.toStdString();
    }
    volume.Release();
}

TEST_F(PackStream, UnreadableSourceFailsLoadNextBlock)
{
    TWavPack pack;
    setUpLikeThePipeline(pack);
    // StartPack plans from the given size and does not need the source to exist. A missing buffer
    // is first noticed when a block is loaded.
    ASSERT_TRUE(StartPack(
        pack,
        {.source = path("missing.BUF"), .size = 5000, .sourceRing = 8, .target = path("06.pkc"), .targetRing = 10}));
    EXPECT_FALSE(pack.LoadNextBlock());
}

TEST_F(PackStream, DamagedBlockInTheRingFailsDecoding)
{
    const QByteArray samples = SyntheticSpeech::Make(9000, 5);
    const QString source = makeSource(samples, 16, 0);
    TWavPack pack;
    setUpLikeThePipeline(pack);
    ASSERT_TRUE(StartPack(pack,
                          {.source = source,
                           .size = samples.size(),
                           .sourceRing = 16,
                           .target = path("07.pkc"),
                           .targetRing = 30,
                           .method = 1}));
    ASSERT_TRUE(packAll(pack));
    QByteArray ring = ReadAll(path("07.pkc"));
    ring[1024 + 4] = char(0x7f); // the container now declares far more samples than its pictures hold
    WriteAll(path("07.pkc"), ring);
    TWavUnPack unpack;
    // The block header in record 0 is untouched, so starting and reading still succeed; only
    // decoding can notice damage inside the packed bytes.
    ASSERT_TRUE(unpack.StartUnpack(path("07.pkc"), path("d.wav"), 30, 0));
    ASSERT_TRUE(unpack.ReadNextBlock());
    unpack.DecodeBlock();
    EXPECT_FALSE(unpack.BlockOk);
    // WriteBlock refuses a block whose decoding failed, so damaged sound does not reach the WAV
    // file even if the caller did not check BlockOk.
    EXPECT_FALSE(unpack.WriteBlock());
}

TEST_F(PackStream, HeaderDeclaringMoreThanTheRingHoldsIsRefused)
{
    S7wBlockHeader h;
    h.SetTotalBytes(100);
    // The header itself is well formed, so StartUnpack accepts it. The 50 MiB it declares cannot
    // fit in a ring of 8 KiB, and ReadNextBlock refuses the size.
    h.SetPackedSize(50 * 1024 * 1024);
    h.SetLastBlock(true);
    QByteArray ring(8 * 1024, '\0');
    std::memcpy(ring.data(), h.Bytes.data(), 24);
    WriteAll(path("08.pkc"), ring);
    TWavUnPack unpack;
    ASSERT_TRUE(unpack.StartUnpack(path("08.pkc"), path("h.wav"), 8, 0));
    EXPECT_FALSE(unpack.ReadNextBlock());
}

// One pack method with the segmental signal-to-noise ratio its result must exceed. A minimum of 0
// selects the byte-for-byte comparison instead of a quality limit.
struct MethodCase {
    int method;
    double minSnr; // 0: exact
};

class PackMethods : public PackStream, public ::testing::WithParamInterface<MethodCase> {};

// Every method round-trips a recording of three blocks that wraps around the channel buffer: same length, PCM
// exactly, the others with their codec's quality.
TEST_P(PackMethods, RecordingRoundTripsThroughThePackedRing)
{
    const auto [method, minSnr] = GetParam();
    const QByteArray samples = SyntheticSpeech::Make(150000, 11);
    const qint64 bufferRecords = 200;
    // The buffer has 204800 bytes and the recording starts at 122880, so 81920 bytes fit before
    // the end and 68080 go to the start. The seam falls inside the second block, which
    // LoadNextBlock has to join from two reads.
    const QString source = makeSource(samples, bufferRecords, 120 * 1024);
    const QString target = path("09.pkc");
    TWavPack pack;
    setUpLikeThePipeline(pack);
    ASSERT_TRUE(StartPack(pack,
                          {.source = source,
                           .sourcePos = 120 * 1024,
                           .size = samples.size(),
                           .sourceRing = bufferRecords,
                           .target = target,
                           .targetPos = 7 * 1024,
                           .targetRing = 2000,
                           .method = method}));
    ASSERT_TRUE(packAll(pack));
    EXPECT_EQ(pack.BlocksRead, 3);
    // PackBlock returns nothing that packAll checks, so a coding error would otherwise pass
    // unnoticed up to this point.
    EXPECT_TRUE(pack.LastCodingError.isEmpty()) << pack.LastCodingError.toStdString();
    EXPECT_EQ(pack.RecordBytes % 1024, 0);
    // The next recording would start here: the start position plus whole records, with no gap.
    EXPECT_EQ(pack.TargetPos, 7 * 1024 + pack.RecordBytes);

    TWavUnPack unpack;
    const QByteArray wav = unpackAll(unpack, target, path("m.wav"), 2000, 7 * 1024);
    ASSERT_EQ(wav.size(), 44 + samples.size()) << unpack.LastError.toStdString();
    EXPECT_EQ(unpack.BlocksDone, 3);
    const QByteArray back = wav.mid(44);
    if (minSnr == 0)
        EXPECT_EQ(back, samples);
    else
        EXPECT_GT(SyntheticSpeech::SegmentalSnr(samples, back), minSnr);
}

// Both parameterised tests run for methods 0 to 5. Only method 0 must be exact; the limits of the
// others differ because each codec loses a different amount.
INSTANTIATE_TEST_SUITE_P(Methods, PackMethods,
                         ::testing::Values(MethodCase{0, 0}, MethodCase{1, 10}, MethodCase{2, 8}, MethodCase{3, 9},
                                           MethodCase{4, 10}, MethodCase{5, 14}));

// The blocks of one recording are decoded with one codec kept for the whole recording; every block still
// stands alone: each decoded by a codec of its own (as a player that starts at any block would) gives the same
// samples, and together the same length and content.
TEST_P(PackMethods, KeptCodecDecodesEveryBlockAsAFreshOneWould)
{
    const int method = GetParam().method;
    const QByteArray samples = SyntheticSpeech::Make(230000, 5); // four blocks, the last one short
    const QString source = makeSource(samples, 300, 0);
    const QString target = path("05.pkc");
    TWavPack pack;
    setUpLikeThePipeline(pack);
    ASSERT_TRUE(StartPack(pack,
                          {.source = source,
                           .size = samples.size(),
                           .sourceRing = 300,
                           .target = target,
                           .targetRing = 4000,
                           .method = method}));
    ASSERT_TRUE(packAll(pack));
    ASSERT_EQ(pack.BlocksRead, 4);

    TWavUnPack kept;
    ASSERT_TRUE(kept.StartUnpack(target, path("kept.wav"), 4000, 0));
    QByteArray alone;
    for (int block = 0;; ++block) {
        const qint64 at = kept.SourcePos;
        ASSERT_TRUE(kept.ReadNextBlock()) << kept.LastError.toStdString();
        kept.DecodeBlock();
        ASSERT_TRUE(kept.BlockOk && kept.WriteBlock()) << kept.LastError.toStdString();

        TWavUnPack fresh;
        ASSERT_TRUE(fresh.StartUnpack(target, path("fresh.wav"), 4000, at));
        ASSERT_TRUE(fresh.ReadNextBlock());
        fresh.DecodeBlock();
        ASSERT_TRUE(fresh.BlockOk) << "block " << block;
        EXPECT_EQ(BytesOf(kept.OutputData(), kept.OutputSize()), BytesOf(fresh.OutputData(), fresh.OutputSize()))
            << "block " << block;
        alone += BytesOf(fresh.OutputData(), fresh.OutputSize());
        if (kept.LastBlockRead())
            break;
    }
    const QByteArray wav = ReadAll(path("kept.wav"));
    ASSERT_EQ(wav.size(), 44 + samples.size());
    EXPECT_EQ(wav.mid(44), alone);
}
