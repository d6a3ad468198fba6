// Record export without widgets: default names, unpacking of every pack method into files outside programs read
// with the right length, the MPEG Layer-3 conversions, and what goes wrong (an overwritten ring, a damaged block,
// a missing ring, a full folder, a cancel): each ends with a reason and leaves no file behind.

#include "ExportTestSupport.h"
#include "pack/ExportNames.h"
#include "pack/TVXAcm.h"
#include "support/FullVolume.h"

#include <QThread>
#include <QtEndian>
#include <atomic>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

namespace {

TEST(ExportNames, DefaultNamesAndExtensions)
{
    const QDateTime start(QDate(2026, 12, 14), QTime(9, 5, 7));
    const struct {
        QDateTime start;
        int channel;
        TExportFormat format;
        const char* name;
    } names[] = {
        {start, 3, TExportFormat::Mp3Wav, "Sorvane - 14.12.2026 09h05m07s - Ch=03.mp3.WAV"},
        {start, 3, TExportFormat::Wav, "Sorvane - 14.12.2026 09h05m07s - Ch=03.WAV"},
        {start, 16, TExportFormat::Mp3, "Sorvane - 14.12.2026 09h05m07s - Ch=16.mp3"},
        {QDateTime(QDate(2003, 12, 31), QTime(23, 59, 59)), 7, TExportFormat::Wav,
         "Sorvane - 31.12.2003 23h59m59s - Ch=07.WAV"},
    };
    for (const auto& n : names)
        EXPECT_EQ(ExportNames::DefaultName(n.start, n.channel, n.format), QString::fromUtf8(n.name));

    const struct {
        const char* chosen;
        TExportFormat format;
        const char* saved;
    } extensions[] = {
        {"/x/call.mp3", TExportFormat::Mp3Wav, "/x/call.mp3.WAV"},
        {"/x/call.wav", TExportFormat::Wav, "/x/call.wav"},
        {"/x/call.Wav", TExportFormat::Mp3Wav, "/x/call.Wav"},
        {"/x/call", TExportFormat::Wav, "/x/call.WAV"},
        {"/x/call", TExportFormat::Mp3, "/x/call.mp3"},
        {"/x/call.MP3", TExportFormat::Mp3, "/x/call.MP3"},
    };
    for (const auto& e : extensions)
        EXPECT_EQ(ExportNames::WithExtension(QString::fromUtf8(e.chosen), e.format), QString::fromUtf8(e.saved))
            << e.chosen;
}

// Every method's call comes back as a WAV file that sox reads with the call's length; method 0 byte for byte.
TEST_F(ExportTest, EveryMethodUnpacksToAWavFileOfTheCallsLength)
{
    const QByteArray call = SyntheticSpeech::Make(8000 * 20 + 123, 7);
    for (int method = 0; method <= 5; ++method) {
        const qint64 len = PackCall(1, call, method, 0);
        ASSERT_GT(len, 0) << "method " << method;
        const QString wav = root + QStringLiteral("out/m%1.wav").arg(method);
        const TUnpackResult r = UnpackToWav(RunFolders()->rings[1], RingRecords, 0, wav);
        ASSERT_TRUE(r.ok) << "method " << method << ": " << r.error.toStdString();
        EXPECT_EQ(SoxSamples(wav), call.size()) << "method " << method;
        if (method == 0) {
            EXPECT_EQ(ReadAll(wav).mid(44), call);
        }
    }
    EXPECT_EQ(FilesIn(root + QStringLiteral("out")).size(), 6) << "no temporary stays behind";
}

// The MP3-in-WAV file is what the compression manager wrapper writes, and sox reads its length from it; the plain
// ".mp3" decodes in mpg123 to the call's length and carries its tags.
TEST_F(ExportTest, Mp3ConversionsReadBackWithTheirLengthAndTags)
{
    const QByteArray call = SyntheticSpeech::Make(8000 * 30, 3);
    const QString wav = root + QStringLiteral("call.wav");
    ASSERT_TRUE(UnpackToWav(RunFolders()->rings[1], RingRecords, 0, wav).ok == false) << "no ring yet";
    ASSERT_GT(PackCall(1, call, 0, 0), 0);
    ASSERT_TRUE(UnpackToWav(RunFolders()->rings[1], RingRecords, 0, wav).ok);

    const QString mp3wav = root + QStringLiteral("call.mp3.WAV");
    const TExportStep a = WavToMp3Wav(wav, mp3wav);
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    const QString reference = root + QStringLiteral("reference.WAV");
    ASSERT_EQ(TVXAcm::WavToMp3(wav, reference), 0);
    EXPECT_EQ(ReadAll(mp3wav), ReadAll(reference)) << "the same bytes as the wrapper's conversion";
    TVXAcm back;
    ASSERT_EQ(back.LoadWav(mp3wav), 0);
    ASSERT_EQ(back.Convert(TVXAcm::FormatOfCode(TVXAcm::CodePcm)), 0) << back.LastError.toStdString();
    EXPECT_EQ(back.Data->Count(), call.size()) << "the trailer gives back the call's length";
    // sox takes no MPEG data inside a WAV file: it reads the "data" chunk's frames as an MPEG stream, mpg123 the
    // whole file. Both give the padded length WavToMp3 codes, plus less than three frames of coder delay.
    const QByteArray bytes = ReadAll(mp3wav);
    const qsizetype data = bytes.indexOf("data");
    ASSERT_GT(data, 0);
    const QString frames = root + QStringLiteral("frames.mp3");
    ASSERT_TRUE(WriteAll(frames, bytes.mid(data + 8)));
    const qint64 padded = TVXAcm::PaddedLength(qint32(call.size()));
    for (const qint64 n : {SoxSamples(frames), Mpg123Samples(mp3wav)}) {
        EXPECT_GE(n, padded - 576);
        EXPECT_LT(n, padded + 3 * 576);
    }

    const QString mp3 = root + QStringLiteral("call.mp3");
    const QDateTime start(QDate(2026, 12, 14), QTime(9, 5, 7));
    const TExportStep b = WavToMp3File(
        wav, mp3, TMp3Tags{start, 3, QStringLiteral("+7 495 123-45-67"), QStringLiteral("Звонок поставщику")});
    ASSERT_TRUE(b.ok) << b.error.toStdString();
    const qint64 decoded = Mpg123Samples(mp3);
    // The coder's delay and its last frame lengthen the decoded sound by less than three 576-sample frames.
    EXPECT_GE(decoded, call.size());
    EXPECT_LT(decoded, call.size() + 3 * 576);
    const qint64 soxCount = SoxSamples(mp3);
    EXPECT_GE(soxCount, call.size()) << "sox reads the plain file too";
    EXPECT_LT(soxCount, call.size() + 3 * 576);

    TagLib::MPEG::File file(QFile::encodeName(mp3).constData());
    ASSERT_TRUE(file.isValid());
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag(false);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(QString::fromStdString(tag->comment().to8Bit(true)), QStringLiteral("Звонок поставщику"));
    EXPECT_EQ(QString::fromStdString(tag->frameListMap()["TDRC"].front()->toString().to8Bit(true)),
              QStringLiteral("2026-12-14T09:05:07"));
    auto user = [tag](const char* description) {
        auto* f = TagLib::ID3v2::UserTextIdentificationFrame::find(tag, description);
        return f ? QString::fromStdString(f->fieldList().back().to8Bit(true)) : QString();
    };
    EXPECT_EQ(user("Channel"), QStringLiteral("3"));
    EXPECT_EQ(user("Telephone number"), QStringLiteral("+7 495 123-45-67"));
    EXPECT_EQ(FilesIn(root).filter(QStringLiteral(".part")).size(), 0);
}

// The MPEG Layer-3 frames of each block as the ring stores them: after the container's 8 bytes and its format
// record, up to the length trailer over the last 6 bytes. Walks the ring's blocks from position 0: each header
// and each packed block starts at a whole 1024-byte record.
std::vector<QByteArray> StoredBlockFrames(const QByteArray& ring)
{
    const auto record = [](qsizetype p) { return (p + 1023) / 1024 * 1024; };
    std::vector<QByteArray> blocks;
    for (qsizetype pos = 0; pos + 24 <= ring.size() && ring.mid(pos, 4) == "S7w0";) {
        const auto* h = reinterpret_cast<const uchar*>(ring.constData() + pos);
        const qint32 packed = qFromLittleEndian<qint32>(h + 9);
        const qsizetype at = record(pos + 24);
        const QByteArray block = ring.mid(at, packed);
        const int first = 8 + 18 + qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(block.constData()) + 24);
        blocks.push_back(block.mid(first, block.size() - 6 - first));
        if (h[18] != 0)
            break;
        pos = record(at + packed);
    }
    return blocks;
}

// A row packed as MPEG Layer-3 is copied as the frames its ring holds, nothing coded anew: each block's stored
// frames from the first on, ending at a frame boundary before the trailer, the whole decoding to at least the
// call's length. Rows of other methods, or packed with an amplitude divisor, are not stored so.
TEST_F(ExportTest, StoredMp3FramesAreCopiedAsTheRingHoldsThem)
{
    const QByteArray call = SyntheticSpeech::Make(8000 * 20 + 123, 5); // three blocks
    const struct {
        int method, divisor;
        bool stored;
        int frameBytes;
    } cases[] = {{4, 1, true, 72}, {5, 1, true, 144}, {0, 1, false, 0},
                 {2, 1, false, 0}, {3, 1, false, 0},  {4, 2, false, 0}};
    for (const auto& c : cases) {
        QFile::remove(RunFolders()->rings[1]);
        ASSERT_GT(PackRecording(call, root + QStringLiteral("call.raw"), RunFolders()->rings[1], RingRecords, 0,
                                c.method, 50, c.divisor),
                  0);
        const QString target = root + QStringLiteral("out/m%1-%2.mp3").arg(c.method).arg(c.divisor);
        const TStoredMp3Result r =
            CopyStoredMp3(TExportSource{true, {}, RunFolders()->rings[1], RingRecords, 0}, target);
        const std::string label = "method " + std::to_string(c.method) + " divisor " + std::to_string(c.divisor);
        EXPECT_EQ(r.notStored, !c.stored) << label;
        if (!c.stored) {
            EXPECT_FALSE(r.ok) << label;
            EXPECT_FALSE(QFileInfo::exists(target)) << label;
            continue;
        }
        ASSERT_TRUE(r.ok) << label << ": " << r.error.toStdString();
        const QByteArray served = ReadAll(target);
        const std::vector<QByteArray> blocks = StoredBlockFrames(ReadAll(RunFolders()->rings[1]));
        ASSERT_EQ(int(blocks.size()), r.blocks) << label;
        ASSERT_GE(blocks.size(), 3u) << label;
        qsizetype at = 0;
        qint64 frames = 0;
        for (const QByteArray& stored : blocks) {
            // This block's part: the longest stored prefix the file continues with, in whole frames.
            qsizetype n = 0;
            while (n < stored.size() && at + n < served.size() && served[at + n] == stored[n])
                ++n;
            n -= n % c.frameBytes;
            ASSERT_GT(n, 0) << label;
            EXPECT_LT(n, stored.size()) << label << ": the frame under the trailer is left out";
            at += n;
            frames += n / c.frameBytes;
        }
        EXPECT_EQ(at, served.size()) << label << ": nothing but stored frames";
        EXPECT_EQ(frames, r.frames) << label;
        EXPECT_GE(Mpg123Samples(target), call.size()) << label;
    }
    EXPECT_EQ(FilesIn(root + QStringLiteral("out")).filter(QStringLiteral(".part")).size(), 0);

    // Tagged as the coded file is; a damaged frame header is an error, and no file.
    ASSERT_GT(PackCall(1, call, 4, 0), 0);
    const TExportSource ring{true, {}, RunFolders()->rings[1], RingRecords, 0};
    const QString tagged = root + QStringLiteral("out/tagged.mp3");
    const TMp3Tags tags{QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)), 3, {}, QStringLiteral("note")};
    ASSERT_TRUE(CopyStoredMp3(ring, tagged, &tags).ok);
    TagLib::MPEG::File file(QFile::encodeName(tagged).constData());
    ASSERT_NE(file.ID3v2Tag(false), nullptr);
    EXPECT_EQ(QString::fromStdString(file.ID3v2Tag(false)->comment().to8Bit(true)), QStringLiteral("note"));
    {
        // The first frame's header: the packed block starts at the record after its header, the frames after
        // the container's 8 bytes and the format record.
        QFile f(RunFolders()->rings[1]);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(1024 + 8);
        const QByteArray format = f.read(18);
        f.seek(1024 + 8 + 18 + qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(format.constData()) + 16));
        f.write(QByteArray(4, '\x00'));
    }
    const QString damaged = root + QStringLiteral("out/damaged.mp3");
    const TStoredMp3Result bad = CopyStoredMp3(ring, damaged);
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(QFileInfo::exists(damaged));
}

// Rows whose sound cannot be had: each names the reason and leaves neither the target nor a temporary.
TEST_F(ExportTest, RowsWithoutSoundLeaveNoFile)
{
    const QByteArray call = SyntheticSpeech::Make(8000 * 10, 5);
    const qint64 len = PackCall(1, call, 1, 100);
    ASSERT_GT(len, 0);
    ASSERT_GT(PackCall(2, call, 2, 0), 0);
    // A damaged packed block on channel 2: the bytes of its first block's picture data are scrambled.
    DamageFirstBlock(2, 4000, '\xff');
    // Channel 4's ring file was written as a larger ring than the configuration says (the configuration is
    // another one's, or its defaults): read with the configured size it would wrap at the wrong place.
    {
        QFile ring(RunFolders()->rings[4]);
        ASSERT_TRUE(ring.open(QIODevice::WriteOnly));
        ASSERT_TRUE(ring.resize((RingRecords + 1) * 1024));
    }
    TExportRow row{.channel = 1, .startPos = 100, .lenPos = len};
    const struct {
        const char* what;
        TExportRow row;
        qint64 writePos; // the channel's next packing position
        const char* reason;
    } cases[] = {
        {"overwritten by the ring", row, 100 + RingRecords, "overwritten"},
        {"no header at its position", TExportRow{.channel = 1, .startPos = 50, .lenPos = 3}, -1, "S7w0"},
        {"damaged block", TExportRow{.channel = 2, .startPos = 0, .lenPos = 3}, -1, "damaged"},
        {"missing ring file", TExportRow{.channel = 3, .startPos = 0, .lenPos = 3}, -1, "does not exist"},
        {"no sound in the row", TExportRow{.channel = 1, .startPos = 0, .lenPos = 0}, -1, "no packed sound"},
        {"ring longer than configured", TExportRow{.channel = 4, .startPos = 0, .lenPos = 3}, -1,
         "which is no ring of 4096 records"},
    };
    for (const auto& c : cases) {
        TExportPlaces places;
        places.ringWritePos = [&c](int) { return c.writePos; };
        const QString target = root + QStringLiteral("Wav/x.WAV");
        const TUnpackResult r = UnpackToWav(ExportSourceOf(c.row, places), target);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_TRUE(r.error.contains(QLatin1String(c.reason))) << c.what << ": " << r.error.toStdString();
        EXPECT_TRUE(FilesIn(root + QStringLiteral("Wav")).isEmpty()) << c.what;
    }
    // The same recording while the ring still holds it.
    TExportPlaces places;
    places.ringWritePos = [](int) { return 100 + RingRecords - 1; };
    EXPECT_TRUE(UnpackToWav(ExportSourceOf(row, places), root + QStringLiteral("Wav/x.WAV")).ok);
}

// Backup rows read the day folder's "<channel>.pkc", archive rows their own file from its start.
TEST_F(ExportTest, BackupAndArchiveSourcesAreResolved)
{
    TExportPlaces backup{.dbMode = TDbMode::Backup, .tableFolder = QStringLiteral("/bk/12.14.26/")};
    const TExportSource b = ExportSourceOf(TExportRow{.channel = 3, .startPos = 7, .lenPos = 2}, backup);
    EXPECT_TRUE(b.ok);
    EXPECT_EQ(b.path, QStringLiteral("/bk/12.14.26/3.pkc"));
    EXPECT_EQ(b.position, 7 * 1024);
    EXPECT_EQ(b.ringRecords, 0) << "no such file: nothing to read, whatever the ring size setting";

    TExportPlaces archive{.dbMode = TDbMode::Archive, .archiveFolder = QStringLiteral("/arc/")};
    const TExportSource a = ExportSourceOf(
        TExportRow{.channel = 3, .startPos = 7, .lenPos = 2, .smp = QStringLiteral("3731.smp")}, archive);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.path, QStringLiteral("/arc/3731.smp"));
    EXPECT_EQ(a.position, 0) << "whatever StartPos says";
    EXPECT_FALSE(ExportSourceOf(TExportRow{.channel = 3, .smp = QStringLiteral("../x.smp")}, archive).ok);
}

// A full export folder: the write fails with the reason, no partial file stays, and the space is usable again.
TEST_F(ExportTest, FullFolderLeavesNoPartialFile)
{
    const QByteArray call = SyntheticSpeech::Make(8000 * 60, 9);
    ASSERT_GT(PackCall(1, call, 0, 0), 0);
    TFullVolume volume(256 * 1024);
    ASSERT_TRUE(volume.Valid());
    for (TExportFormat format : {TExportFormat::Wav, TExportFormat::Mp3Wav, TExportFormat::Mp3}) {
        volume.Fill();
        const QString target = volume.Path() + QStringLiteral("call.out");
        TExportStep step;
        if (format == TExportFormat::Wav) {
            step = UnpackToWav(RunFolders()->rings[1], RingRecords, 0, target);
        } else {
            const QString wav = root + QStringLiteral("call.wav");
            volume.Release();
            ASSERT_TRUE(UnpackToWav(RunFolders()->rings[1], RingRecords, 0, wav).ok);
            volume.Fill();
            step = ConvertExport(format, wav, target, TMp3Tags{QDateTime::currentDateTime(), 1, {}, {}});
        }
        volume.Release();
        EXPECT_FALSE(step.ok) << int(format);
        EXPECT_FALSE(step.error.isEmpty());
        EXPECT_TRUE(FilesIn(volume.Path()).filter(QStringLiteral("call")).isEmpty())
            << int(format) << ": " << FilesIn(volume.Path()).join(QLatin1Char(' ')).toStdString();
    }
}

// A cancel during unpacking or during the MP3 coding ends the step and leaves no file; the coding runs on a
// worker thread as in the window, and the thread ends.
TEST_F(ExportTest, CancelStopsAndRemovesThePartialFile)
{
    const QByteArray call = SyntheticSpeech::Make(8000 * 240, 11);
    ASSERT_GT(PackCall(1, call, 1, 0), 0);
    std::atomic<bool> cancel{false};
    TExportControl control;
    control.Cancel = &cancel;
    control.Progress = [&cancel](qint64 done, qint64) {
        if (done >= 2)
            cancel = true;
    };
    const QString wav = root + QStringLiteral("Wav/call.WAV");
    const TUnpackResult r = UnpackToWav(RunFolders()->rings[1], RingRecords, 0, wav, control);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelled);
    EXPECT_LT(r.blocks, 4);
    EXPECT_TRUE(FilesIn(root + QStringLiteral("Wav")).isEmpty());

    // The coding of a long call, cancelled from this thread once it has begun.
    const QByteArray longCall = SyntheticSpeech::Make(8000 * 60 * 20, 12);
    const QString source = root + QStringLiteral("long.wav");
    {
        TVXAcm acm;
        QByteArray copy = longCall;
        acm.SetPcmData(copy.data(), qint32(copy.size()));
        ASSERT_EQ(acm.SaveWav(source), 0);
    }
    for (TExportFormat format : {TExportFormat::Mp3Wav, TExportFormat::Mp3}) {
        std::atomic<bool> stop{false};
        std::atomic<qint64> coded{0};
        TExportControl c;
        c.Cancel = &stop;
        c.Progress = [&coded](qint64 done, qint64) { coded = done; };
        const QString target = root + QStringLiteral("Wav/long.out");
        TExportStep step;
        std::unique_ptr<QThread> worker(
            QThread::create([&] { step = ConvertExport(format, source, target, TMp3Tags{}, c); }));
        worker->start();
        while (coded.load() == 0 && !worker->isFinished())
            QThread::msleep(1);
        stop = true;
        ASSERT_TRUE(worker->wait(60000));
        EXPECT_TRUE(step.cancelled) << int(format) << ": " << step.error.toStdString();
        EXPECT_LT(coded.load(), longCall.size()) << "stopped before the end";
        EXPECT_TRUE(FilesIn(root + QStringLiteral("Wav")).isEmpty()) << int(format);
    }
}

} // namespace
