// What the player reads: names of exported records, the oscillogram of a file, recordings straight from a packed
// ring, and the output it falls back to without a sound card.

#include "PlayerFixture.h"

#include "config/Cfg.h"
#include "db/DbHandshake.h"
#include "db/RecordSchema.h"
#include "db/TPVXDataSource.h"
#include "db/TPVXTable.h"
#include "pack/PackTestUtil.h"
#include "platform/audio/TPlaybackDevice.h"
#include "player/Oscillogram.h"
#include "player/PlaySelection.h"
#include "player/RecordFileName.h"
#include "player/TPackedRecordSource.h"
#include "player/TSndfileSource.h"
#include "kernel/OleDate.h"
#include "signal/SyntheticSpeech.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Packs the samples as one recording into the ring at the byte position; the position after it (-1 on failure).
qint64 PackInto(const QString& ring, qint64 ringRecords, qint64 position, const QByteArray& samples, int method,
                const QString& scratch)
{
    const qint64 records = PackRecording(samples, scratch, ring, ringRecords, position, method, 90);
    return records > 0 ? position + records * 1024 : -1;
}

std::vector<qint16> Sixteen(const QByteArray& bytes)
{
    std::vector<qint16> out;
    for (char b : bytes)
        out.push_back(qint16((int(quint8(b)) - 128) << 8));
    return out;
}

using PlayerSources = PlayerFixture;

} // namespace

TEST(RecordFileName, ReadsStartAndChannel)
{
    struct Case {
        const char* name;
        bool ok;
        QDateTime start;
        int channel;
    } cases[] = {
        {"Sorvane - 31.12.2003 23h59m59s - Ch=07.WAV", true, QDateTime(QDate(2003, 12, 31), QTime(23, 59, 59)), 7},
        {"/tmp/Play/Sorvane - 14.12.2026 09h05m07s - Ch=03.mp3.WAV", true,
         QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)), 3},
        {"Sorvane - 01.02.2026 00h00m00s - Ch=16.WAV", true, QDateTime(QDate(2026, 2, 1), QTime(0, 0, 0)), 16},
        {"call.wav", false, {}, 0},
        {"Sorvane - 32.12.2003 23h59m59s - Ch=07.WAV", false, {}, 0},
        {"Sorvane - 31.12.2003 23h59m59s - Ch=x7.WAV", false, {}, 0},
        {"Sorvane - 31.12.2003 23h59m59s - Ch=7.WAV", false, {}, 0},
    };
    for (const Case& c : cases) {
        TRecordName name;
        EXPECT_EQ(ParseRecordFileName(QString::fromUtf8(c.name), &name), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(name.start, c.start) << c.name;
            EXPECT_EQ(name.channel, c.channel) << c.name;
        }
    }
}

// Only an 8-bit mono file of at most 8192 samples per second has an oscillogram; other chunks before "data" are
// skipped; a file that is not RIFF/WAVE is told apart.
TEST_F(PlayerSources, Oscillogram)
{
    const QByteArray bytes = SyntheticSpeech::Make(4000, 5);
    struct Case {
        const char* name;
        int rate;
        bool has;
    } cases[] = {{"a.wav", 8000, true}, {"b.wav", 8192, true}, {"c.wav", 11025, false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteSoundBytes(path(c.name), bytes, c.rate));
        const TOscillogramFile osc = LoadOscillogram(path(c.name));
        EXPECT_TRUE(osc.riffWave) << c.name;
        EXPECT_EQ(osc.samples, c.has ? bytes : QByteArray()) << c.name;
    }
    ASSERT_TRUE(WriteRampSound(path("stereo.wav"), 1, 100));
    EXPECT_TRUE(LoadOscillogram(path("stereo.wav")).samples.isEmpty());
    QFile odd(path("odd.wav"));
    ASSERT_TRUE(odd.open(QIODevice::WriteOnly));
    odd.write(QByteArray(100, 'x'));
    odd.close();
    EXPECT_FALSE(LoadOscillogram(path("odd.wav")).riffWave);
    // A "LIST" chunk between "fmt " and "data".
    QFile a(path("a.wav"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    QByteArray wav = a.readAll();
    const qsizetype data = wav.indexOf("data");
    wav.insert(data, QByteArray("LIST\x06\x00\x00\x00INFOab", 14));
    QFile listed(path("listed.wav"));
    ASSERT_TRUE(listed.open(QIODevice::WriteOnly));
    listed.write(wav);
    listed.close();
    EXPECT_EQ(LoadOscillogram(path("listed.wav")).samples, bytes);

    // Columns: the sample at x * n, |s - 128| div 8.
    const QByteArray samples("\x80\x00\xff\x90\x70\x80", 6);
    EXPECT_EQ(OscillogramColumns(samples, 3), (QVector<int>{0, 15, 2}));
    EXPECT_EQ(OscillogramColumns(samples, 8), (QVector<int>{0, 16, 15, 2, 2, 0, 0, 0}));
}

// Three recordings straight from a packed ring play one after the other; each hands the output exactly its
// samples, and the oscillogram shows them.
TEST_F(PlayerSources, RecordingsFromAPackedRingPlayInSeries)
{
    const QString ring = path("03.pkc");
    const qint64 ringRecords = 4000;
    QList<TPackedRecord> records;
    std::vector<QByteArray> sounds;
    qint64 at = 5 * 1024;
    for (int k = 0; k < 3; ++k) {
        sounds.push_back(SyntheticSpeech::Make(70000 + 10000 * k, quint32(k + 1)));
        const qint64 next = PackInto(ring, ringRecords, at, sounds.back(), k == 1 ? 1 : 0, path("src.raw"));
        ASSERT_GT(next, at);
        records.append(TPackedRecord{ring, ringRecords, at, 3, QDateTime(QDate(2026, 12, 14), QTime(10, 0, k))});
        at = next;
    }
    player->SetLoopMode(false);
    player->PlayRecords(records);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(player->SeriesIndex, k + 1);
        EXPECT_EQ(player->RecordChannel, 3);
        EXPECT_EQ(player->LengthMs, sounds[size_t(k)].size() / 8);
        ASSERT_TRUE(player->Engine().WaitWhilePlaying(60000));
        const std::vector<qint16> played = TakeMono();
        ASSERT_EQ(played.size(), size_t(sounds[size_t(k)].size()));
        if (k != 1) { // the picture method is not exact
            EXPECT_EQ(played, Sixteen(sounds[size_t(k)]));
        }
        EXPECT_EQ(player->OscillogramData().size(), sounds[size_t(k)].size());
        if (k != 1) {
            EXPECT_EQ(player->OscillogramData(), sounds[size_t(k)]);
        }
        player->Tick();
    }
    EXPECT_EQ(player->PlayState, int(Tfrm_SvPlr::StateStopped));
    EXPECT_TRUE(messages.empty());
}

// A position without a recording, and a recording with a damaged block: the first cannot open, the second plays
// what comes before the damage.
TEST_F(PlayerSources, DamagedRecordings)
{
    const QString ring = path("04.pkc");
    const QByteArray sound = SyntheticSpeech::Make(200000, 9);
    ASSERT_GT(PackInto(ring, 1000, 0, sound, 0, path("src.raw")), 0);
    TPackedRecordSource none;
    EXPECT_FALSE(none.Open({ring, 1000, 7 * 1024, 1, {}}));
    EXPECT_FALSE(none.Error().isEmpty());

    // The second block's header loses its magic.
    QFile f(ring);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray all = f.readAll();
    const qsizetype second = all.indexOf("S7w0", 1024);
    ASSERT_GT(second, 0);
    f.seek(second);
    f.write("XXXX");
    f.close();
    TPackedRecordSource damaged;
    ASSERT_TRUE(damaged.Open({ring, 1000, 0, 1, {}}));
    EXPECT_EQ(damaged.Frames(), sound.size());
    EXPECT_FALSE(damaged.WaitDecoded());
    EXPECT_EQ(damaged.Samples8(), sound.left(65536));
    EXPECT_FALSE(damaged.Error().isEmpty());
    std::vector<qint16> out(100000);
    EXPECT_EQ(damaged.Read(60000, out.data(), 10000), 5536);
    EXPECT_EQ(damaged.Read(70000, out.data(), 10000), 0);
}

// Without a sound card the output asked for cannot open: the sound goes to the null output and plays its course.
TEST(PlayEngine, FallsBackToTheNullOutputWithoutACard)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/short.wav";
    ASSERT_TRUE(WriteRampSound(file, 1, 30));
    auto source = std::make_shared<TSndfileSource>();
    ASSERT_TRUE(source->Open(file));
    TPlayEngine engine([] { return MakePlaybackDevice(QStringLiteral("sorva_no_such_device")); });
    engine.SetSource(source);
    engine.Play(0, 30);
    ASSERT_TRUE(engine.WaitWhilePlaying(60000));
    EXPECT_EQ(engine.GetState(), TPlayEngine::State::Ended);
    EXPECT_EQ(engine.PositionMs(), 30);
    EXPECT_TRUE(engine.DeviceNote().contains("null output")) << engine.DeviceNote().toStdString();
}

// "Play" with an external player: the records are unpacked into the play folder (the export's play variant) and
// the program gets the folder, without its trailing separator, as its one argument. Without the program the
// player plays them itself, and what an earlier external play left in the folder is gone.
TEST_F(PlayerSources, PlaySelectedWithAndWithoutAnExternalPlayer)
{
    const QString ring = path("05.pkc");
    const QByteArray a = SyntheticSpeech::Make(9000, 1);
    ASSERT_GT(PackInto(ring, 100, 0, a, 0, path("src.raw")), 0);
    const QDateTime t(QDate(2026, 12, 14), QTime(9, 5, 7));
    TPlayRequest request;
    request.records = {TPackedRecord{ring, 100, 0, 3, t}};
    request.playFolder = path("Tmp/Play/");
    request.external = true;
    request.externalProgram = path("player");
    QFile program(request.externalProgram);
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    request.unpackToPlayFolder = [&] {
        return UnpackToWav(ring, 100, 0, request.playFolder + ExportNames::DefaultName(t, 3, TExportFormat::Wav)).ok
            ? 1
            : 0;
    };
    QString started;
    QStringList arguments;
    request.startDetached = [&](const QString& p, const QStringList& args) {
        started = p;
        arguments = args;
        return true;
    };
    QString error;
    ASSERT_TRUE(PlaySelected(*player, request, &error)) << error.toStdString();
    EXPECT_EQ(started, request.externalProgram);
    EXPECT_EQ(arguments, QStringList{path("Tmp/Play")});
    EXPECT_TRUE(QFileInfo::exists(path("Tmp/Play/Sorvane - 14.12.2026 09h05m07s - Ch=03.WAV")));
    EXPECT_FALSE(player->FileOpen);

    // Nothing unpacked: the program is not started.
    started.clear();
    request.unpackToPlayFolder = [] { return 0; };
    EXPECT_FALSE(PlaySelected(*player, request, &error));
    EXPECT_TRUE(started.isEmpty());
    EXPECT_FALSE(error.isEmpty());

    QFile::remove(request.externalProgram);
    ASSERT_TRUE(PlaySelected(*player, request, &error));
    EXPECT_TRUE(started.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path("Tmp/Play")));
    EXPECT_TRUE(player->FileOpen);
    EXPECT_EQ(player->RecordChannel, 3);
    ASSERT_TRUE(player->Engine().WaitWhilePlaying(60000));
    EXPECT_EQ(TakeMono(), Sixteen(a));
}

// The chosen records of a day table: their channel's packed ring and position in the main database, the ring of
// the backup folder in backup mode, the record's own file in the archive; records without a sound are named.
TEST_F(PlayerSources, RecordsOfATable)
{
    DbHandshake::SetLockFilePath(path("handshake.lock"));
    TPVXDataSource ds;
    ds.SetDatabaseName(dir.path() + "/");
    ds.SetTableName(RecordSchema::DayTableName(QDate(2026, 12, 14)));
    RecordSchema::Define(ds.DefFields());
    ds.Open();
    TPVXTable table;
    table.SetDataSource(&ds);
    table.SetActive(true);
    struct Row {
        int channel, startPos, lenPos;
        const char* smp;
    } rows[] = {{3, 12, 40, "a.s7w"}, {0, 1, 1, ""}, {5, 7, 0, ""}, {16, 99, 3, "../b.s7w"}};
    const QDateTime start(QDate(2026, 12, 14), QTime(10, 11, 12));
    for (const Row& r : rows) {
        table.Append();
        table.SetFieldValue("Chanel", int32_t(r.channel));
        table.SetFieldValue("StartTime", ToOleDate(start));
        table.SetFieldValue("StartPos", int32_t(r.startPos));
        table.SetFieldValue("LenPos", int32_t(r.lenPos));
        table.SetFieldValue("Smp", QString::fromLatin1(r.smp));
        table.Post();
    }
    EditRunFolders([&](TRunFolders& f) { f.rings[3] = "/rings/03.pkc"; });
    EditRunFolders([&](TRunFolders& f) { f.ringRecords[3] = 5000; });
    EditRunFolders([&](TRunFolders& f) { f.rings[16] = "/rings/16.pkc"; });
    EditRunFolders([&](TRunFolders& f) { f.ringRecords[16] = 6000; });
    const std::vector<uint32_t> all{0, 1, 2, 3};

    TExportPlaces places;
    places.tableFolder = dir.path() + "/";
    places.archiveFolder = dir.path() + "/";
    TPlayRows main = RecordsOf(table, all, places);
    ASSERT_EQ(main.records.size(), 2);
    EXPECT_EQ(main.records[0].source, "/rings/03.pkc");
    EXPECT_EQ(main.records[0].ringRecords, 5000);
    EXPECT_EQ(main.records[0].position, 12 * 1024);
    EXPECT_EQ(main.records[0].channel, 3);
    EXPECT_EQ(main.records[0].start, start);
    EXPECT_EQ(main.records[1].source, "/rings/16.pkc");
    EXPECT_EQ(main.problems.size(), 2);

    // A backup day's sound file is read as a ring of its own size, whatever the ring size setting says.
    {
        QFile pkc(dir.path() + "/3.pkc");
        ASSERT_TRUE(pkc.open(QIODevice::WriteOnly));
        pkc.write(QByteArray(40 * 1024, '\0'));
    }
    places.dbMode = TDbMode::Backup;
    TPlayRows backup = RecordsOf(table, all, places);
    ASSERT_EQ(backup.records.size(), 2);
    EXPECT_EQ(backup.records[0].source, dir.path() + "/3.pkc");
    EXPECT_EQ(backup.records[0].ringRecords, 40);
    EXPECT_EQ(backup.records[0].position, 12 * 1024);

    places.dbMode = TDbMode::Archive;
    TPlayRows archive = RecordsOf(table, all, places);
    ASSERT_EQ(archive.records.size(), 1);
    EXPECT_EQ(archive.records[0].source, dir.path() + "/a.s7w");
    EXPECT_EQ(archive.records[0].ringRecords, 2147483647);
    EXPECT_EQ(archive.records[0].position, 0);
    EXPECT_EQ(archive.problems.size(), 3); // no sound twice, and a name outside the archive folder
}

// The null output keeps at most its queue of frames unplayed, and has played every frame once drained, at any
// rate; a drop forgets what was queued.
TEST(NullPlaybackDevice, PacesWritesByItsQueue)
{
    for (const int rate : {8000, 11025, 44100}) {
        SCOPED_TRACE(rate);
        TVirtualPlaybackClock clock;
        TNullPlaybackDevice device(&clock);
        ASSERT_TRUE(device.Open(rate, 2));
        const qint64 queue = qint64(rate) * TNullPlaybackDevice::QueueMs / 1000;
        std::vector<qint16> chunk(2 * 333);
        qint64 written = 0;
        for (int i = 0; i < 40; ++i) {
            ASSERT_TRUE(device.Write(chunk.data(), 333));
            written += 333;
            EXPECT_LE(device.Heard(), written);
            EXPECT_GE(device.Heard(), written - queue);
        }
        device.Drain();
        EXPECT_EQ(device.Heard(), written);
        device.Drop();
        EXPECT_EQ(device.Heard(), 0);
    }
}
