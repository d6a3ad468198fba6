// WAV headers and RIFF/WAVE files: defaults, sizes, error codes, and MPEG Layer-3 export.

#include "PackTestUtil.h"
#include "pack/TVXAcm.h"
#include "pack/TWavHeader.h"

#include <QtEndian>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sndfile.h>

namespace {

// Builds small WAV files byte by byte and checks how TWavHeader and TVXAcm read, write and refuse
// them. The two helpers nest: chunk makes one id, size and data piece, and riff puts the outer
// header before a row of such pieces. The tests then go from the bare header to load results, to a
// save and load round trip, and to coded sound. Each test works in its own temporary folder, so
// they share no files and can run in any order.
QByteArray chunk(const char* id, const QByteArray& data)
{
    QByteArray c(id, 4);
    char s[4];
    qToLittleEndian(quint32(data.size()), s);
    c.append(s, 4);
    c.append(data);
    // RIFF chunks start at even offsets, but the size field leaves out the padding: "xyz" is
    // stored as size 3 followed by 4 bytes. A reader that ignores the extra byte looks for the
    // next id one byte too early.
    if (data.size() & 1)
        c.append('\0');
    return c;
}

QByteArray riff(const QByteArray& body)
{
    QByteArray r("RIFF");
    char s[4];
    // The outer size counts the word "WAVE" and the body, not the 8 bytes before them. A body of
    // 12 bytes gives 16.
    qToLittleEndian(quint32(body.size() + 4), s);
    r.append(s, 4);
    return r + "WAVE" + body;
}

} // namespace

TEST(WavHeader, DefaultsAndSizes)
{
    QTemporaryDir dir;
    TWavHeader h(dir.path() + "/none.wav");
    EXPECT_EQ(h.FileName, dir.path() + "/none.wav");
    EXPECT_EQ(h.Header.left(4), "RIFF");
    EXPECT_EQ(h.RiffSize(), 36u);
    EXPECT_EQ(h.SamplesPerSec(), 8192u);
    EXPECT_EQ(h.BytesPerSec(), 8192u);
    EXPECT_EQ(h.BitsPerSample(), 8);
    EXPECT_EQ(h.Header.mid(36, 4), "data");
    // Two channels of 16 bits make a 4-byte block, and 8000 blocks per second make 32000 bytes.
    h.SetFormat(2, 8000, 16);
    EXPECT_EQ(h.BytesPerSec(), 32000u);
    EXPECT_EQ(h.BlockAlign(), 4);
    h.SetSizes(1000);
    EXPECT_EQ(h.RiffSize(), 1036u);
    EXPECT_EQ(h.DataSize(), 1000u);

    // Save keeps the bytes after the header; SaveAs with replace starts the file anew.
    WriteAll(dir.path() + "/x.wav", QByteArray(100, 'z'));
    h.FileName = dir.path() + "/x.wav";
    ASSERT_TRUE(h.Save());
    EXPECT_EQ(ReadAll(dir.path() + "/x.wav").size(), 100);
    // Only the 44 header bytes remain, yet the header still declares 1000 data bytes. Reading it
    // back below therefore shows that DataSize comes from the header and not from the file's
    // length.
    ASSERT_TRUE(h.SaveAs(dir.path() + "/x.wav", true));
    EXPECT_EQ(ReadAll(dir.path() + "/x.wav").size(), 44);
    TWavHeader again(dir.path() + "/x.wav");
    EXPECT_EQ(again.DataSize(), 1000u);
    TWavHeader unnamed("");
    EXPECT_EQ(unnamed.FileName, "DEFAULT.WAV");
}

TEST(WavFile, LoadErrorCodes)
{
    QTemporaryDir dir;
    const QByteArray fmt = TVXAcm::FormatOfCode(100).ToBytes();
    // The AVI row passes its length of 12 because the text holds zero bytes, at which a plain C
    // string would end. The good row puts an odd-sized LIST chunk before the data, so the loader
    // must skip both an unknown chunk and its padding.
    struct Case {
        const char* what;
        QByteArray bytes;
        int code;
    } cases[] = {
        {"not RIFF", QByteArray("hello world, not a wave"), -2},
        {"RIFF of another form", QByteArray("RIFF\x04\0\0\0AVI ", 12), -2},
        {"no fmt", riff(chunk("data", "abcd")), -3},
        {"fmt too long", riff(chunk("fmt ", QByteArray(90, '\0')) + chunk("data", "abcd")), -4},
        {"no data", riff(chunk("fmt ", fmt)), -5},
        {"empty data", riff(chunk("fmt ", fmt) + chunk("data", "")), -6},
        {"good", riff(chunk("fmt ", fmt) + chunk("LIST", "xyz") + chunk("data", "abcd")), 0},
    };
    for (const auto& c : cases) {
        const QString p = dir.path() + "/t.wav";
        WriteAll(p, c.bytes);
        TVXAcm acm;
        EXPECT_EQ(acm.LoadWav(p), c.code) << c.what;
        if (c.code == 0) {
            EXPECT_EQ(BytesOf(acm.Data->Data(), acm.Data->Count()), "abcd");
            EXPECT_EQ(TVXAcm::CodeOfFormat(acm.Format), 100);
        }
    }
    TVXAcm acm;
    EXPECT_EQ(acm.LoadWav(dir.path() + "/missing.wav"), -1);
}

TEST(WavFile, DataChunkLongerThanTheFileGivesWhatIsThere)
{
    QTemporaryDir dir;
    QByteArray bytes = riff(chunk("fmt ", TVXAcm::FormatOfCode(100).ToBytes()) + chunk("data", "abcdef"));
    // The last chunk ends with 4 size bytes and 6 data bytes, so its size field begins 10 bytes
    // before the end. Six is even, so no padding shifts this offset.
    qToLittleEndian(quint32(1 << 30), bytes.data() + bytes.size() - 10); // the data chunk claims 1 GiB
    WriteAll(dir.path() + "/t.wav", bytes);
    TVXAcm acm;
    ASSERT_EQ(acm.LoadWav(dir.path() + "/t.wav"), 0);
    EXPECT_EQ(acm.Data->Count(), 6);
}

TEST(WavFile, SaveWritesFactAndLibsndfileReadsIt)
{
    QTemporaryDir dir;
    QByteArray coded(8000, 'x');
    TVXAcm acm;
    acm.Format = TVXAcm::FormatOfCode(8500);
    acm.Data = TArray1D::CreateOver(0, coded.data(), 7999);
    ASSERT_EQ(acm.SaveWav(dir.path() + "/m.wav"), 0);
    const QByteArray file = ReadAll(dir.path() + "/m.wav");
    const qsizetype fact = file.indexOf("fact");
    ASSERT_GT(fact, 0);
    // The value lies 8 bytes after the id, past the id and the chunk's own size. 64000 is eight
    // samples for each of the 8000 coded bytes.
    EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + fact + 8), 64000u);
    // Offset 16 is the size of the fmt chunk: 12 bytes of RIFF header, then the 4-byte id.
    EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + 16), quint32(TVXAcm::MaxFormatSize));

    const QByteArray speech = SyntheticSpeech::Make(4000, 1);
    TVXAcm pcm;
    pcm.SetPcmData(const_cast<char*>(speech.constData()), 4000);
    ASSERT_EQ(pcm.SaveWav(dir.path() + "/p.wav"), 0);
    // libsndfile wants the format field zero when it opens a file that describes itself.
    SF_INFO info{};
    SNDFILE* sf = sf_open(QFile::encodeName(dir.path() + "/p.wav").constData(), SFM_READ, &info);
    ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.frames, 4000);
    EXPECT_EQ(info.samplerate, 8000);
    sf_close(sf);
    TVXAcm back;
    ASSERT_EQ(back.LoadWav(dir.path() + "/p.wav"), 0);
    EXPECT_EQ(BytesOf(back.Data->Data(), back.Data->Count()), speech);

    EXPECT_EQ(pcm.SaveWav(dir.path() + "/no/such/folder/p.wav"), -1);
}

TEST(WavFile, WavToMp3RelabelsAndCodes)
{
    QTemporaryDir dir;
    const QByteArray speech = SyntheticSpeech::Make(16000, 2);
    TVXAcm pcm;
    pcm.SetPcmData(const_cast<char*>(speech.constData()), qint32(speech.size()));
    // The file now claims 8192 samples per second. The trailer must still count 16000, the number
    // of samples put in; resampling to 8000 would have left 15625.
    pcm.Format.SetSamplesPerSec(8192);
    pcm.Format.SetAvgBytesPerSec(8192);
    ASSERT_EQ(pcm.SaveWav(dir.path() + "/in.wav"), 0);
    ASSERT_EQ(TVXAcm::WavToMp3(dir.path() + "/in.wav", dir.path() + "/out.wav"), 0);
    TVXAcm mp3;
    ASSERT_EQ(mp3.LoadWav(dir.path() + "/out.wav"), 0);
    EXPECT_EQ(TVXAcm::CodeOfFormat(mp3.Format), 8500);
    EXPECT_EQ(TVXAcm::ReadTrailer(*mp3.Data), 16000);

    // A file the codecs cannot take is reported, and nothing is written.
    TVXAcm stereo;
    stereo.SetPcmData(const_cast<char*>(speech.constData()), qint32(speech.size()));
    // Only the channel count changes, so the save still succeeds and the refusal has to come from
    // WavToMp3.
    stereo.Format.SetChannels(2);
    ASSERT_EQ(stereo.SaveWav(dir.path() + "/st.wav"), 0);
    EXPECT_NE(TVXAcm::WavToMp3(dir.path() + "/st.wav", dir.path() + "/st.mp3.wav"), 0);
    EXPECT_FALSE(QFile::exists(dir.path() + "/st.mp3.wav"));
}
