// The block codec: reference header, header form, picture cutting, the three containers and damaged input.

#include "PackTestUtil.h"
#include "pack/JpegHeaderForm.h"
#include "pack/JpegPicture.h"
#include "pack/JpegReference.h"
#include "pack/TJPegThreadMan.h"
#include "signal/SyntheticSpeech.h"

#include <QSize>
#include <QtEndian>
#include <gtest/gtest.h>
#include <cstdio>
#include <jpeglib.h>
#include <vector>

namespace {

// The 32-bit number at a byte offset; a container too short to hold it fails the test instead of reading past it.
qint32 at32(const QByteArray& b, qint64 at)
{
    if (at < 0 || at + 4 > b.size()) {
        // ADD_FAILURE marks the test as failed but does not leave it, which this function needs
        // because it returns a value. The caller goes on with 0 as the number.
        ADD_FAILURE() << "no 32-bit number at " << at << " in " << b.size() << " bytes";
        return 0;
    }
    return qFromLittleEndian<qint32>(b.constData() + at);
}

// Cuts the samples into rows of 32. The height counts whole rows only, so 34470 samples give 1077
// rows, and the 6 left over still reach Encode through the full size.
QByteArray encode(const QByteArray& samples, int quality, int acm = 0, TJPegThreadMan* keep = nullptr)
{
    TJPegThreadMan codec(24);
    codec.ImageWidth = 32;
    codec.ImageHeight = qint32(samples.size() / 32);
    codec.Encode(reinterpret_cast<const quint8*>(samples.constData()), qint32(samples.size()), quality, acm);
    if (keep)
        *keep = codec;
    return BytesOf(codec.Output(), codec.OutputSize());
}

// A fresh codec that is told no width or height, so the picture sizes must come out of the
// container itself. A refused container gives nullopt, which stays distinct from an empty block.
std::optional<QByteArray> decode(const QByteArray& container)
{
    TJPegThreadMan codec(24);
    if (!codec.Decode(reinterpret_cast<const quint8*>(container.constData()), container.size()))
        return std::nullopt;
    return BytesOf(codec.Decoded(), codec.DecodedSize());
}

} // namespace

TEST(JpegReference, EqualsWhatLibjpegWritesForA4000By10PictureAtQuality30)
{
    const QByteArray grey(4000 * 10, char(128));
    QByteArray jpeg;
    ASSERT_TRUE(JpegPicture::Compress(reinterpret_cast<const quint8*>(grey.constData()), 4000, 10, 30, jpeg, nullptr));
    const auto& ref = JpegReferenceHeader();
    // The loop below reads bytes 0 to 622, so a shorter picture has to stop the test here.
    ASSERT_GT(jpeg.size(), 623);
    for (int i = 0; i < 623; ++i)
        ASSERT_EQ(quint8(jpeg[i]), ref[size_t(i)]) << "byte " << i;
    // The last reference byte is pinned to its own value; it is not compared with the picture just
    // written.
    EXPECT_EQ(ref[623], 0x64);
}

TEST(JpegHeaderForm, RunLengthCoding)
{
    // Two equal bytes are followed by a count, the run's length less one. One count covers at most
    // 256 bytes: 300 of them become 256 (0xff) and 44 (0x2b), while 257 leave a single byte that
    // needs no count. The literals are split after a count because a hex escape would otherwise
    // swallow a following A or B as another digit.
    struct Case {
        QByteArray in, form;
    } cases[] = {
        {QByteArray("AB"), QByteArray("AB")},
        {QByteArray("AAB"),
         QByteArray("AA\x01"
                    "B")},
        {QByteArray("AAAA"), QByteArray("AA\x03")},
        {QByteArray("AAABBB"),
         QByteArray("AA\x02"
                    "BB\x02")}, // after a count a byte is taken as it is
        {QByteArray(300, 'A'), QByteArray("AA\xff") + QByteArray("AA\x2b")},
        {QByteArray(257, 'A'),
         QByteArray("AA\xff"
                    "A")},
    };
    for (const auto& c : cases) {
        const auto* in = reinterpret_cast<const quint8*>(c.in.constData());
        const QByteArray form = JpegHeaderForm::RunLengthEncode(in, c.in.size());
        // Compared as hex so that a mismatch prints readable counts instead of control characters.
        EXPECT_EQ(form.toHex(), c.form.toHex()) << c.in.left(10).toStdString();
        const auto back =
            JpegHeaderForm::RunLengthDecode(reinterpret_cast<const quint8*>(form.constData()), form.size(), 1000);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, c.in);
    }
}

TEST(JpegHeaderForm, DamagedFormsAreRefused)
{
    // Ends after the pair, where the count has to follow.
    const QByteArray runWithoutCount("AA");
    EXPECT_FALSE(JpegHeaderForm::RunLengthDecode(reinterpret_cast<const quint8*>(runWithoutCount.constData()), 2, 624));
    // Three full runs unpack to 3 * 256 = 768 bytes, more than the 624 of a header. The two bytes
    // of tooShort miss it from the other side, so a form must give the exact length.
    const QByteArray tooLong = QByteArray("AA\xff") + QByteArray("AA\xff") + QByteArray("AA\xff");
    EXPECT_FALSE(JpegHeaderForm::Decode(reinterpret_cast<const quint8*>(tooLong.constData()), tooLong.size()));
    const QByteArray tooShort("AB");
    EXPECT_FALSE(JpegHeaderForm::Decode(reinterpret_cast<const quint8*>(tooShort.constData()), tooShort.size()));
}

TEST(JpegCut, PicturesOfABlock)
{
    // Whole rows make one picture 32 wide. A rest of r bytes makes a picture r / 2 wide and 2
    // high, and an odd last byte a 1x1 picture: 34471 = 32 * 1077 + 3 * 2 + 1. The pictures
    // together hold exactly the block, and an empty block has none.
    struct Case {
        qint64 total;
        std::vector<QSize> pictures;
    } cases[] = {
        {65536, {{32, 2048}}},
        {34464, {{32, 1077}}},
        {34470, {{32, 1077}, {3, 2}}},
        {34471, {{32, 1077}, {3, 2}, {1, 1}}}, // the odd byte goes into a picture of its own
        {20, {{10, 2}}}, // shorter than a row
        {1, {{1, 1}}},
        {0, {}},
    };
    for (const auto& c : cases) {
        const auto got = TJPegThreadMan::CutPictures(c.total, 32, qint32(c.total / 32));
        EXPECT_EQ(got, c.pictures) << c.total;
    }
}

TEST(JpegContainer, RawBlockIsSpk1AndComesBackExactly)
{
    const QByteArray samples = SyntheticSpeech::Make(1000, 2);
    const QByteArray c = encode(samples, TJPegThreadMan::QualityRaw);
    EXPECT_EQ(c.left(4), "SPk1");
    EXPECT_EQ(at32(c, 4), 1000);
    // Four bytes of tag, four of sample count, then the 1000 samples unchanged.
    EXPECT_EQ(c.size(), 1008);
    EXPECT_EQ(decode(c), samples);
}

TEST(JpegContainer, PictureBlocksOfEveryLengthDecodeToTheirLength)
{
    // The lengths cover whole rows (65536, 34464), a rest of 6 and of 7 bytes, a block shorter
    // than one row and a single sample.
    for (qint32 length : {65536, 34464, 34470, 34471, 31, 1}) {
        SCOPED_TRACE(length);
        const QByteArray samples = SyntheticSpeech::Make(length, 5);
        const QByteArray c = encode(samples, 90);
        EXPECT_EQ(c.left(4), "SPk0");
        EXPECT_EQ(at32(c, 4), length);
        const auto back = decode(c);
        ASSERT_TRUE(back.has_value());
        ASSERT_EQ(back->size(), length);
        // The two tiny blocks are checked for their length only; the sound itself is judged on the
        // long ones.
        if (length >= 34464) {
            EXPECT_GT(SyntheticSpeech::SegmentalSnr(samples, *back), 10);
        }
    }
}

TEST(JpegContainer, A64KBlockIsOneChunkWhoseHeaderFormIsShort)
{
    const QByteArray c = encode(SyntheticSpeech::Make(65536, 4), 90);
    const qint32 L = at32(c, 8);
    const qint32 H = at32(c, 12);
    // Eight bytes of container header, eight for L and H, then L bytes. L counts the picture with
    // its full 624-byte header, and the chunk takes that much room although the stored form is
    // shorter.
    EXPECT_EQ(c.size(), 8 + 8 + L); // one chunk fills the container
    EXPECT_LT(H, 624);
    EXPECT_GT(L, 624);
}

TEST(JpegContainer, FlatGreyDecodesCloseTo128)
{
    const auto back = decode(encode(QByteArray(4096, char(128)), 30));
    ASSERT_TRUE(back.has_value());
    for (char b : *back)
        ASSERT_NEAR(quint8(b), 128, 1);
}

// A chunk stored with H = 624 (header unchanged) and a second chunk behind it are read directly.
TEST(JpegContainer, ChunkWithTheHeaderStoredUnchangedIsReadDirectly)
{
    // 34470 samples make two pictures, 32x1077 and 3x2, so a second chunk follows the one rebuilt
    // here.
    const QByteArray samples = SyntheticSpeech::Make(34470, 9);
    const QByteArray c = encode(samples, 70);
    const auto expected = decode(c);
    ASSERT_TRUE(expected.has_value());
    // Rebuild the first chunk with the plain 624 header bytes.
    const qint32 L = at32(c, 8);
    const qint32 H = at32(c, 12);
    // The form starts at 16, behind the container header (8) and the chunk's L and H (4 each).
    const auto header = JpegHeaderForm::Decode(reinterpret_cast<const quint8*>(c.constData()) + 16, H);
    ASSERT_TRUE(header.has_value());
    QByteArray plain = c.left(8);
    char h[4];
    qToLittleEndian<qint32>(L, h);
    plain.append(h, 4);
    qToLittleEndian<qint32>(624, h);
    plain.append(h, 4);
    plain.append(*header);
    // The picture data follows the H form bytes and is L - 624 long; the 624 - H bytes behind it
    // are spare. With the full header in front the chunk is again L bytes long, so L stays valid
    // and the second chunk is found where the reader expects it.
    plain.append(c.mid(16 + H, L - 624));
    plain.append(c.mid(16 + L)); // the second chunk
    EXPECT_EQ(decode(plain), expected);
}

TEST(JpegContainer, SoundCodecBlockIsSpk2WithItsFormatRecord)
{
    const QByteArray samples = SyntheticSpeech::Make(65536, 6);
    const QByteArray c = encode(samples, TJPegThreadMan::QualityAcm, 4900);
    EXPECT_EQ(c.left(4), "SPk2");
    EXPECT_EQ(at32(c, 4), 65536);
    EXPECT_EQ(qFromLittleEndian<quint16>(c.constData() + 8), 49); // format tag of GSM 6.10
    const auto back = decode(c);
    ASSERT_TRUE(back.has_value());
    // GSM 6.10 under this tag codes 320 samples at a time, so 65536 samples need 205 blocks, which
    // decode to 65600; the last 64 must be dropped.
    EXPECT_EQ(back->size(), 65536); // GSM's whole blocks are cut back to the block
}

TEST(JpegContainer, BlockThatCannotBeCodedIsStoredRaw)
{
    const QByteArray samples = SyntheticSpeech::Make(5000, 1);
    TJPegThreadMan codec(24);
    codec.Encode(reinterpret_cast<const quint8*>(samples.constData()), 5000, TJPegThreadMan::QualityAcm, 700);
    // The raw fallback is a valid container by itself, so only this flag and LastError tell the
    // caller that the requested coding did not happen.
    EXPECT_TRUE(codec.CodingFailed());
    EXPECT_FALSE(codec.LastError.isEmpty());
    const QByteArray c = BytesOf(codec.Output(), codec.OutputSize());
    EXPECT_EQ(c.left(4), "SPk1");
    EXPECT_EQ(decode(c), samples);
}

// Damaged and hostile containers fail the block; they never crash or decode to a wrong length.
TEST(JpegContainer, DamagedContainersFailTheBlock)
{
    const QByteArray good = encode(SyntheticSpeech::Make(34470, 8), 90);
    const QByteArray gsm = encode(SyntheticSpeech::Make(4000, 8), TJPegThreadMan::QualityAcm, 4900);
    // Takes the container by value, so each case damages its own copy in one field: the sample
    // count at 4, and in a picture container L of the first chunk at 8 and its H at 12.
    auto with32 = [](QByteArray b, int at, qint32 v) {
        qToLittleEndian(v, b.data() + at);
        return b;
    };
    struct Case {
        const char* what;
        QByteArray container;
    } cases[] = {
        {"shorter than its header", QByteArray("SPk0\x01", 5)},
        {"cut in the middle", good.left(good.size() / 2)},
        {"chunk length past the end", with32(good, 8, 1 << 30)},
        {"negative chunk length", with32(good, 8, -5)},
        {"header form longer than 624", with32(good, 12, 700)},
        {"more samples declared than the pictures hold", with32(good, 4, 40000)},
        {"fewer samples declared than the pictures hold", with32(good, 4, 100)},
        {"huge sample count", with32(good, 4, 0x7fffffff)},
        {"raw block shorter than declared", with32(encode(QByteArray(100, 'x'), 101), 4, 200)},
        {"sound block with a record longer than the block", with32(gsm, 24, 0x7fff0000)},
        {"sound block of an unknown format", with32(gsm, 8, 0x00010007)},
        {"sound block declaring more samples than it codes", with32(gsm, 4, 400000)},
    };
    // A declared count that differs from what the pictures hold is refused in both directions,
    // 40000 as well as 100 against the real 34470.
    for (const auto& c : cases)
        EXPECT_FALSE(decode(c.container).has_value()) << c.what;
}

TEST(JpegContainer, FlippedBytesInsideAPictureNeverGiveAWrongLength)
{
    const QByteArray good = encode(SyntheticSpeech::Make(8192, 3), 90);
    // Starts at 16, behind the length fields, so the damage falls into the header form and the
    // picture data. XOR with a nonzero value changes the byte at every step.
    for (int at = 16; at < good.size(); at += 97) {
        QByteArray bad = good;
        bad[at] = char(bad[at] ^ 0x5a);
        const auto back = decode(bad);
        // Both outcomes are accepted: damaged picture data can still decode to wrong sound, but
        // then it must have the full 8192 samples.
        if (back) {
            EXPECT_EQ(back->size(), 8192) << at;
        }
    }
}

namespace {

// The red byte of each pixel through libjpeg's own colour conversion: what a picture decodes to by definition.
QByteArray redBytesOf(const QByteArray& jpeg)
{
    jpeg_decompress_struct d;
    jpeg_error_mgr e;
    // The error handler must be in place before the decompressor is created, since creation can
    // already report errors. The standard handler ends the process on a fatal error, so this
    // helper is for intact pictures only.
    d.err = jpeg_std_error(&e);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(jpeg.constData()), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&d, TRUE);
    // Has to stand between reading the header, which sets the default colour space, and the start,
    // which fixes the output format.
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    std::vector<unsigned char> row(size_t(d.output_width) * 3);
    QByteArray red;
    while (d.output_scanline < d.output_height) {
        JSAMPROW r = row.data();
        // Each call advances output_scanline, which ends the loop; jpeg_finish_decompress needs
        // all lines to have been read.
        jpeg_read_scanlines(&d, &r, 1);
        for (size_t x = 0; x < d.output_width; ++x)
            red.append(char(row[3 * x]));
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return red;
}

} // namespace

// The unpacker decodes the luma of a picture alone; for the grey pictures the packer writes that is, byte for
// byte, the red byte of the full colour decoding, at every quality and on rough and smooth sound alike.
TEST(JpegPicture, LumaDecodingEqualsTheRedBytesOfTheColourPicture)
{
    QByteArray noise(32 * 700 + 17, 0);
    quint32 x = 12345;
    for (char& c : noise) {
        // A generator with a fixed seed, so every run tests the same noise. The unsigned
        // arithmetic wraps by design, and the top byte is taken because the low bits of such a
        // sequence repeat quickly.
        x = x * 1664525u + 1013904223u;
        c = char(x >> 24);
    }
    const QByteArray speech = SyntheticSpeech::Make(noise.size(), 5);
    // The cast gives both list entries one pointer type; noise is not const and speech is, so the
    // list's type could not be deduced otherwise.
    for (const QByteArray* samples : {static_cast<const QByteArray*>(&noise), &speech}) {
        for (const int quality : {1, 30, 50, 75, 100}) {
            // Each size has a side that is no multiple of 8, so the padding of the 8x8 JPEG blocks
            // must be cut off. The largest, 32 * 700 = 22400, fits into the 22417 samples.
            for (const QSize size : {QSize(32, 700), QSize(2000, 11), QSize(17, 1), QSize(7, 9)}) {
                SCOPED_TRACE(testing::Message()
                             << "quality " << quality << ", " << size.width() << "x" << size.height());
                QByteArray jpeg;
                ASSERT_TRUE(JpegPicture::Compress(reinterpret_cast<const quint8*>(samples->constData()), size.width(),
                                                  size.height(), quality, jpeg, nullptr));
                QByteArray back;
                ASSERT_TRUE(JpegPicture::Decompress(reinterpret_cast<const quint8*>(jpeg.constData()), jpeg.size(),
                                                    qint64(size.width()) * size.height(), back, nullptr));
                // Grey has neutral chroma, and the conversion then adds nothing to the luma for
                // red, so the two must agree exactly, without a tolerance.
                EXPECT_EQ(back, redBytesOf(jpeg));
            }
        }
    }
}
