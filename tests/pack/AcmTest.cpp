// The compression manager wrapper: format records, the length trailer, padding and trim, WAV files, codecs.

#include "PackTestUtil.h"
#include "pack/Mp3Codec.h"
#include "pack/SndfileCodec.h"
#include "pack/TVXAcm.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(AcmFormat, AdpcmRecordHoldsTheSevenCoefficientPairsInOrder)
{
    const TWaveFormat f = TVXAcm::FormatOfCode(TVXAcm::CodeAdpcm);
    EXPECT_EQ(f.CbSize(), 32);
    EXPECT_EQ(f.Get16(18), 500);
    EXPECT_EQ(f.Get16(20), 7);
    const int pairs[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(qint16(f.Get16(22 + 4 * i)), pairs[i][0]) << i;
        EXPECT_EQ(qint16(f.Get16(24 + 4 * i)), pairs[i][1]) << i;
    }
}

TEST(AcmFormat, RecordsOfEveryCode)
{
    struct Case {
        int code, tag, rate, bytesPerSec, align, bits, cb;
    } cases[] = {
        {100, 1, 8000, 8000, 1, 8, 0},    {200, 2, 8000, 4096, 256, 4, 32}, {4900, 49, 8000, 1625, 65, 0, 2},
        {8500, 85, 8000, 1000, 1, 0, 12}, {8501, 85, 8000, 2000, 1, 0, 12}, {700, 7, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const TWaveFormat f = TVXAcm::FormatOfCode(c.code);
        SCOPED_TRACE(c.code);
        EXPECT_EQ(f.FormatTag(), c.tag);
        EXPECT_EQ(f.Channels(), 1);
        EXPECT_EQ(f.SamplesPerSec(), quint32(c.rate));
        EXPECT_EQ(f.AvgBytesPerSec(), quint32(c.bytesPerSec));
        EXPECT_EQ(f.BlockAlign(), c.align);
        EXPECT_EQ(f.BitsPerSample(), c.bits);
        EXPECT_EQ(f.CbSize(), c.cb);
        EXPECT_EQ(TVXAcm::CodeOfFormat(f), c.code);
    }
    const TWaveFormat mp3 = TVXAcm::FormatOfCode(8501);
    EXPECT_EQ(mp3.Get16(24), 144);
    EXPECT_EQ(mp3.Get16(28), 1393);
    EXPECT_EQ(TVXAcm::FormatOfCode(8500).Get16(24), 72);
}

TEST(AcmFormat, LibsndfileWritesOurRecordsForAdpcmAndGsm)
{
    EXPECT_EQ(SndfileCodec::FormatRecord(2), TVXAcm::FormatOfCode(200).ToBytes());
    EXPECT_EQ(SndfileCodec::FormatRecord(49), TVXAcm::FormatOfCode(4900).ToBytes());
}

TEST(AcmFormat, EveryMethodCodecIsAvailableBothWays)
{
    for (int code : {200, 4900, 8500, 8501})
        EXPECT_TRUE(TVXAcm::CanConvert(code, 100)) << code;
    EXPECT_FALSE(TVXAcm::CanConvert(200, 4900));
    EXPECT_FALSE(TVXAcm::CanConvert(700, 100));
}

TEST(AcmPadding, SizesAndFront)
{
    struct Case {
        qint32 n, padded, front;
    } cases[] = {{65536, 73728, 4096}, {100, 8192, 4046}, {5191, 8192, 1500}, {5192, 16384, 5596}, {1, 8192, 4095}};
    for (const auto& c : cases) {
        EXPECT_EQ(TVXAcm::PaddedLength(c.n), c.padded) << c.n;
        EXPECT_EQ(TVXAcm::PaddingInFront(c.n), c.front) << c.n;
    }
}

TEST(AcmTrailer, WrittenIntoTheLastSixBytesAndAbsentWithoutMarker)
{
    TArray1D a(0, 19, TArray1D::ElByte);
    EXPECT_EQ(TVXAcm::ReadTrailer(a), 0);
    TVXAcm::WriteTrailer(a, 65536);
    EXPECT_EQ(a[14], 'S');
    EXPECT_EQ(a[15], 'M');
    EXPECT_EQ(TVXAcm::ReadTrailer(a), 65536);
    TArray1D tiny(0, 4, TArray1D::ElByte);
    EXPECT_EQ(TVXAcm::ReadTrailer(tiny), 0);
}

TEST(AcmStartSearch, FirstTwoLoudBytesFromTheBound)
{
    QByteArray d(3000, char(0));
    d.replace(2000, 1000, QByteArray(1000, char(128)));
    d[1700] = char(200); // a single loud byte does not count
    auto a = ByteArrayOf(d);
    EXPECT_EQ(TVXAcm::StartSearch(*a, 1600), 2001);
    auto silent = ByteArrayOf(QByteArray(3000, char(0)));
    EXPECT_EQ(TVXAcm::StartSearch(*silent, 1600), 1600);
    auto shortData = ByteArrayOf(QByteArray(1200, char(128)));
    EXPECT_EQ(TVXAcm::StartSearch(*shortData, 1600), 0); // shorter than 1601 bytes: from the first index
}

struct CodecCase {
    int code;
    double minSnr;
};

class AcmRoundTrip : public ::testing::TestWithParam<CodecCase> {};

// Each codec: a 64 KiB block of speech comes back with exactly its length, time-aligned and with the quality
// the codec can give.
TEST_P(AcmRoundTrip, BlockComesBackAlignedWithItsLength)
{
    const auto [code, minSnr] = GetParam();
    const QByteArray speech = SyntheticSpeech::Make(65536, 7);
    TVXAcm acm;
    acm.SetPcmData(const_cast<char*>(speech.constData()), qint32(speech.size()));
    ASSERT_EQ(acm.Convert(TVXAcm::FormatOfCode(code)), 0) << acm.LastError.toStdString();
    EXPECT_EQ(TVXAcm::CodeOfFormat(acm.Format), code);
    if (code != TVXAcm::CodeGsm) {
        EXPECT_EQ(TVXAcm::ReadTrailer(*acm.Data), 65536);
    }
    const QByteArray coded = BytesOf(acm.Data->Data(), acm.Data->Count());

    TVXAcm back;
    TWaveFormat f = TVXAcm::FormatOfCode(code);
    QByteArray record = f.ToBytes() + coded;
    ASSERT_TRUE(back.SetCodedData(record.data(), qint32(record.size())));
    ASSERT_EQ(back.Convert(TVXAcm::FormatOfCode(100)), 0) << back.LastError.toStdString();
    QByteArray decoded = BytesOf(back.Data->Data(), back.Data->Count());
    if (code == TVXAcm::CodeGsm)
        EXPECT_GE(decoded.size(), 65536); // whole blocks of 320 samples
    else
        EXPECT_EQ(decoded.size(), 65536);
    decoded.truncate(65536);
    EXPECT_EQ(BestLag(speech, decoded, 40), 0);
    EXPECT_GT(SyntheticSpeech::SegmentalSnr(speech, decoded), minSnr);
}

INSTANTIATE_TEST_SUITE_P(Codecs, AcmRoundTrip,
                         ::testing::Values(CodecCase{200, 8}, CodecCase{4900, 9}, CodecCase{8500, 10},
                                           CodecCase{8501, 14}));

TEST(AcmConvert, RefusesFormatsWithoutACodecOrPair)
{
    QByteArray pcm(1000, char(128));
    TVXAcm acm;
    acm.SetPcmData(pcm.data(), qint32(pcm.size()));
    EXPECT_EQ(acm.Convert(TVXAcm::FormatOfCode(700)), -2);
    TWaveFormat rate11k = TVXAcm::FormatOfCode(100);
    rate11k.SetSamplesPerSec(11025);
    acm.Format = rate11k;
    EXPECT_EQ(acm.Convert(TVXAcm::FormatOfCode(200)), -3); // no resampling inside a conversion
    EXPECT_EQ(acm.Data->Count(), 1000); // the data stay as they were
}

// Blocks whose samples start inside the first 1600 decoded bytes (a short padding in front) or never rise above
// byte 8 (a block divided by a large amplitude divisor) still come back from the right place.
TEST(AcmConvert, AdpcmTrimFindsBlocksThatTheLoudnessSearchWouldMiss)
{
    struct Case {
        const char* what;
        qint32 length;
        int divisor;
    } cases[] = {{"padding of 1500 in front", 5191, 1}, {"samples below 8", 20000, 32}, {"plain", 20000, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray speech = SyntheticSpeech::Make(c.length, 3);
        for (char& b : speech)
            b = char(quint8(b) / c.divisor);
        TVXAcm acm;
        acm.SetPcmData(speech.data(), c.length);
        ASSERT_EQ(acm.Convert(TVXAcm::FormatOfCode(200)), 0);
        ASSERT_EQ(acm.Convert(TVXAcm::FormatOfCode(100)), 0);
        const QByteArray decoded = BytesOf(acm.Data->Data(), acm.Data->Count());
        ASSERT_EQ(decoded.size(), c.length);
        EXPECT_EQ(BestLag(speech, decoded, 40), 0);
    }
}

namespace {

const quint8* u8(const QByteArray& b)
{
    return reinterpret_cast<const quint8*>(b.constData());
}

// A block of speech with the silence around it that the wrapper adds before coding.
QByteArray paddedSpeech(qint32 n, int seed)
{
    QByteArray padded(TVXAcm::PaddedLength(n), char(128));
    padded.replace(TVXAcm::PaddingInFront(n), n, SyntheticSpeech::Make(n, seed));
    return padded;
}

} // namespace

// The packing thread keeps one MP3 encoder for all its blocks. Every block it codes is still a stream of its own:
// as long as a fresh encoder's, its first frame takes nothing from the bit reservoir (main_data_begin, the byte
// after the 4-byte header, is 0), and it decodes alone, time-aligned and as close to the speech as a fresh
// encoder's block.
TEST(Mp3Encoder, KeptEncoderCodesEveryPaddedBlockAsAFreshOneWould)
{
    for (int kbps : {8, 16}) {
        Mp3Codec::Encoder kept;
        int seed = 1;
        for (qint32 n : {65536, 65536, 43000, 3000, 1, 65536}) {
            SCOPED_TRACE(testing::Message() << kbps << " kbit/s, block of " << n << " bytes");
            const QByteArray padded = paddedSpeech(n, seed++);
            QByteArray fresh, piece, a, b;
            ASSERT_TRUE(Mp3Codec::Encode(kbps, u8(padded), padded.size(), fresh, nullptr));
            ASSERT_TRUE(kept.Encode(kbps, u8(padded), padded.size(), piece, nullptr));
            EXPECT_EQ(piece.size(), fresh.size());
            ASSERT_GT(piece.size(), 4);
            EXPECT_EQ(quint8(piece[4]), 0);
            ASSERT_TRUE(Mp3Codec::Decode(u8(fresh), fresh.size(), 1 << 20, a, nullptr));
            ASSERT_TRUE(Mp3Codec::Decode(u8(piece), piece.size(), 1 << 20, b, nullptr));
            EXPECT_EQ(b.size(), a.size());
            const qint32 front = TVXAcm::PaddingInFront(n);
            const QByteArray speech = padded.mid(front, n);
            const QByteArray soundA = a.mid(front, n);
            const QByteArray soundB = b.mid(front, n);
            ASSERT_EQ(soundB.size(), n);
            if (n > 1000) {
                EXPECT_EQ(BestLag(speech, soundB, 40), 0);
                EXPECT_GT(SyntheticSpeech::SegmentalSnr(speech, soundB),
                          SyntheticSpeech::SegmentalSnr(speech, soundA) - 1.0);
            }
        }
    }
}

// A piece that does not start with silence cannot continue the kept stream: the encoder is set up afresh and
// codes it exactly as the one-piece function does.
TEST(Mp3Encoder, PieceWithoutSilenceInFrontGetsAFreshEncoder)
{
    Mp3Codec::Encoder kept;
    const QByteArray padded = paddedSpeech(65536, 3);
    QByteArray coded;
    ASSERT_TRUE(kept.Encode(8, u8(padded), padded.size(), coded, nullptr));
    QByteArray loud = SyntheticSpeech::Make(20000, 4);
    loud[0] = char(200);
    QByteArray fresh, piece;
    ASSERT_TRUE(Mp3Codec::Encode(8, u8(loud), loud.size(), fresh, nullptr));
    ASSERT_TRUE(kept.Encode(8, u8(loud), loud.size(), piece, nullptr));
    EXPECT_EQ(piece, fresh);
}
