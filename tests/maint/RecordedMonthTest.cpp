// A month of the recorder on the injected clock, end to end: every morning two virtual cards (channels 1 to 4)
// play the day's calls as fast as they can, the packing thread packs them into small packed rings that come round
// every few days, and the three alarms of the night are ticked as their 800 ms timers would tick them: the new
// day's table at 00:00:01, the backup of the day before at 00:10:00, the revision at 03:00:00. At the end every
// backup day opens in the database window's backup mode and every row of it unpacks to the very samples that
// were packed on its day, long after the rings were overwritten.
//
// To keep a sanitizer run short the month has 2 to 7 calls a day per card, of 2 to 6 seconds each.

#include "MaintFixture.h"

#include "browser/Tfrm_SvDbGr.h"
#include "capture/Tfrm_SvVX.h"
#include "app/MaintWiring.h"
#include "maint/Tfrm_SvArc.h"
#include "maint/Tfrm_SvBkUp.h"
#include "maint/Tfrm_SvDBRev.h"
#include "maint/Tfrm_SvStat.h"
#include "pack/RecordExport.h"
#include "pack/Tfrm_SvPack.h"
#include "kernel/Kernel.h"
#include "kernel/TTM.h"
#include "support/TestSound.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>

#include <map>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#define SORVA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SORVA_ASAN 1
#endif
#endif
#ifdef SORVA_ASAN
// The sanitizer's allocator statistics (its header does not come with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

// Bytes the process holds allocated now (freed blocks waiting in the sanitizer's quarantine not counted).
qint64 LiveHeapBytes()
{
#ifdef SORVA_ASAN
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    return qint64(mallinfo2().uordblks);
#endif
}

constexpr int Channels = 4;
constexpr int Days = 30;
constexpr qint64 RingRecords = 900; // about 2.5 days of calls on a busy channel
const QDate FirstDay(2026, 10, 1);

// A row as the day table lists it, and the samples it unpacked to on its own day.
struct TPacked {
    TRecordRow row;
    QByteArray samplesHash;
};

class RecordedMonth : public MaintClockTest {
protected:
    void SetUp() override
    {
        MaintClockTest::SetUp();
        EditRunFolders([&](TRunFolders& f) { f.channels = Channels; });
        for (int ch = 1; ch <= MaxChannels; ++ch) {
            const auto c = size_t(ch);
            EditRunFolders([&](TRunFolders& f) {
                f.rings[c] = root + QStringLiteral("buf/%1.pkc").arg(ch, 2, 10, QLatin1Char('0'));
            });
            EditRunFolders([&](TRunFolders& f) { f.ringRecords[c] = RingRecords; });
            Cfg.recMinLen[c] = 1;
            // Plain samples on the odd channels, MS ADPCM on the even ones.
            Cfg.Pack_Meth[c] = ch % 2 ? 0 : 2;
        }
        setNow(FirstDay, QTime(0, 0, 5));

        dbGr_ = std::make_unique<Tfrm_SvDbGr>();
        pack_ = std::make_unique<Tfrm_SvPack>(dbGr_->Store().PackParts(), nullptr, &clock);
        dbGr_->Store().SetPacking(pack_.get());
        bkUp_ = std::make_unique<Tfrm_SvBkUp>(nullptr, &clock);
        rev_ = std::make_unique<Tfrm_SvDBRev>(nullptr, &clock);
        arc_ = std::make_unique<Tfrm_SvArc>();
        stat_ = std::make_unique<Tfrm_SvStat>();
        // As the recorder wires them: rows go into the database window's main data source, the new-day alarm
        // tells the window, the maintenance cores meet the window.
        pack_->SetDataSource(&dbGr_->ds_Main);
        QObject::connect(pack_.get(), &Tfrm_SvPack::NewDayStarting, dbGr_.get(), [this] { dbGr_->NewDayStarting(); });
        QObject::connect(pack_.get(), &Tfrm_SvPack::NewDayStarted, dbGr_.get(),
                         [this](const QDate& ended, const QDate& today) { dbGr_->NewDayStarted(ended, today); });
        works_ = WireMaintenance(dbGr_.get(), bkUp_.get(), arc_.get(), rev_.get(), stat_.get());
        bkUp_->Settings.BkUpDir = root + QStringLiteral("BkUp/");
        bkUp_->Settings.AutoBkUp_On = true;
        bkUp_->ApplySettings();
        rev_->ApplySettings();

        pack_->HandOver().BuildBufferPaths();
        ASSERT_TRUE(pack_->OpenDayTable(FirstDay));
        pack_->LoadState();
        ASSERT_TRUE(dbGr_->OpenDayView(FirstDay));
        pack_->SwitchPackingOn();
        ASSERT_TRUE(pack_->PackingRunning());
    }

    void TearDown() override
    {
        vx_.reset();
        if (pack_)
            pack_->StopAndWaitPacking();
        stat_.reset();
        arc_.reset();
        rev_.reset();
        bkUp_.reset();
        pack_.reset();
        dbGr_.reset();
        MaintClockTest::TearDown();
    }

    // The day's calls on the two cards: 1 s of silence, then each call on the left or the right input (now and
    // then both), each followed by a pause longer than the off-delay. No calls at all now and then.
    void writeDaySound(int d, const QString& file, int card)
    {
        QRandomGenerator rng(uint32_t(1000 + d * 2 + card));
        std::vector<SoundPiece> pieces = {{1, 0, 0}};
        const int calls = d % 11 == 6 ? 0 : 2 + int(rng.bounded(6));
        for (int i = 0; i < calls; ++i) {
            const int side = int(rng.bounded(5)); // 0, 1: left; 2, 3: right; 4: both
            const double seconds = 2 + rng.bounded(5);
            pieces.push_back({seconds, side <= 1 || side == 4 ? 0.5 : 0.0, side >= 2 ? 0.5 : 0.0});
            pieces.push_back({4, 0, 0});
        }
        ASSERT_TRUE(WriteTestSound(file, pieces));
    }

    // The morning: both cards play the day's sound as fast as they can; packing takes every record.
    void recordDay(int d)
    {
        setNow(FirstDay.addDays(d), QTime(8, 0, 0));
        ended_ = 0;
        vx_.reset();
        auto* vas = new TVAS(nullptr, &clock, 0);
        vas->OnLineEnded = [this](TVAS*, int, const QString&) { ++ended_; };
        vx_ = std::make_unique<Tfrm_SvVX>(nullptr, vas);
        vx_->SetHandOver(&pack_->HandOver());
        for (int card = 0; card < 2; ++card) {
            const QString file = root + QStringLiteral("day%1-card%2.wav").arg(d).arg(card);
            writeDaySound(d, file, card);
            TVirtualCard vcard;
            vcard.file = file;
            vcard.realTime = false;
            vx_->Settings.DevFile[size_t(card)] = vcard;
        }
        for (int ch = 1; ch <= MaxChannels; ++ch) {
            const auto c = size_t(ch);
            vx_->Settings.RecState[c] = ch <= Channels ? TRecMode::Automatic : TRecMode::Off;
            vx_->Settings.SectSize[c] = 1;
            vx_->Settings.SectCount[c] = 2;
        }
        vx_->ApplySettings();
        QEventLoop loop;
        QTimer guard;
        guard.setSingleShot(true);
        guard.start(120000); // only against a card that never ends
        while (ended_ < 2 && guard.isActive())
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        ASSERT_EQ(ended_, 2) << "the virtual cards did not end on day " << d;
        while (pack_->HandOver().WaitingTotal() > 0 && guard.isActive())
            PauseWithMessages(20);
        ASSERT_EQ(pack_->HandOver().WaitingTotal(), 0) << "day " << d;
        vx_.reset();
    }

    // The rows of the day as packed, with a fingerprint of the samples each one unpacks to from its ring now.
    std::vector<TPacked> packedRows(const QDate& day)
    {
        std::vector<TPacked> out;
        std::vector<TRecordRow> rows;
        QString error;
        EXPECT_TRUE(ReadTableRows(dbDir, tableOf(day), rows, &error)) << error.toStdString();
        for (const TRecordRow& r : rows) {
            TExportRow row;
            row.channel = r.channel;
            row.startPos = r.startPos;
            row.lenPos = r.lenPos;
            TExportPlaces places;
            places.ringWritePos = [this](int ch) { return pack_->PackPos(ch); };
            out.push_back({r, samplesHash(ExportSourceOf(row, places))});
        }
        return out;
    }

    QByteArray samplesHash(const TExportSource& source)
    {
        EXPECT_TRUE(source.ok) << source.error.toStdString();
        const QString wav = root + QStringLiteral("row.wav");
        const TUnpackResult u = UnpackToWav(source, wav);
        EXPECT_TRUE(u.ok) << u.error.toStdString();
        EXPECT_GT(u.samples, 0);
        return QCryptographicHash::hash(readAll(wav).mid(44), QCryptographicHash::Sha1);
    }

    // The three alarms of the night, ticked every 800 ms from `from` for `seconds` (as their timers would tick
    // them); the time of each tick that raised one is noted. A backup or revision that starts is waited for.
    void tickNight(const QDate& night, const QTime& from, int seconds)
    {
        const qint64 start = QDateTime(night, from).toMSecsSinceEpoch();
        for (qint64 t = start; t < start + seconds * 1000; t += 800) {
            nowMs = t;
            const QTime at = QDateTime::fromMSecsSinceEpoch(t).time();
            if (pack_->NewFilesAlarm().Check())
                fired_["new day"].push_back(at);
            if (bkUp_->Alarm().Check())
                fired_["backup"].push_back(at);
            if (rev_->Alarm().Check())
                fired_["revision"].push_back(at);
            bkUp_->WaitForEnd();
            rev_->WaitForEnd();
        }
    }

    // The rest of the day, coarsely (a tick every 7 min 13.7 s): no alarm may go off there.
    void tickDay(const QDate& day)
    {
        const qint64 from = QDateTime(day, QTime(3, 0, 5)).toMSecsSinceEpoch();
        const qint64 to = QDateTime(day, QTime(23, 59, 55)).toMSecsSinceEpoch();
        for (qint64 t = from; t < to; t += 433700) {
            nowMs = t;
            EXPECT_FALSE(pack_->NewFilesAlarm().Check());
            EXPECT_FALSE(bkUp_->Alarm().Check());
            EXPECT_FALSE(rev_->Alarm().Check());
        }
    }

    std::unique_ptr<Tfrm_SvDbGr> dbGr_;
    std::unique_ptr<Tfrm_SvPack> pack_;
    std::unique_ptr<Tfrm_SvBkUp> bkUp_;
    std::unique_ptr<Tfrm_SvDBRev> rev_;
    std::unique_ptr<Tfrm_SvArc> arc_;
    std::unique_ptr<Tfrm_SvStat> stat_;
    TDbGrWorks works_;
    std::unique_ptr<Tfrm_SvVX> vx_;
    int ended_ = 0;
    std::map<QString, std::vector<QTime>> fired_;
};

TEST_F(RecordedMonth, BackupsAndRevisionsOfAMonthOfRecordedCalls)
{
    std::map<QDate, std::vector<TPacked>> days;
    qint64 heapOnDay5 = 0;
    int deletedDays = 0;
    for (int d = 0; d < Days; ++d) {
        const QDate day = FirstDay.addDays(d);
        ASSERT_NO_FATAL_FAILURE(recordDay(d));
        days[day] = packedRows(day);
        if (d % 11 != 6) {
            ASSERT_FALSE(days[day].empty()) << "day " << d;
        }
        tickDay(day);

        fired_.clear();
        const QDate night = day.addDays(1);
        tickNight(day, QTime(23, 59, 58), 6);
        tickNight(night, QTime(0, 9, 58), 6);
        tickNight(night, QTime(2, 59, 58), 6);
        for (const auto& [alarm, second] : std::map<QString, QTime>{{QStringLiteral("new day"), QTime(0, 0, 1)},
                                                                    {QStringLiteral("backup"), QTime(0, 10, 0)},
                                                                    {QStringLiteral("revision"), QTime(3, 0, 0)}}) {
            ASSERT_FALSE(fired_[alarm].empty()) << alarm.toStdString() << " on night " << d;
            for (const QTime& at : fired_[alarm])
                EXPECT_EQ(QTime(at.hour(), at.minute(), at.second()), second) << alarm.toStdString() << ", night " << d;
        }
        EXPECT_EQ(pack_->TableDay(), night);

        // The backup of the day: all its rows (the rings had not come round to them yet), in a complete folder.
        const TBackupOutcome backup = bkUp_->LastOutcome();
        ASSERT_EQ(backup.status, TBackupOutcome::Status::Done) << "night " << d << ": " << backup.message.toStdString();
        EXPECT_EQ(backup.folder, RecordSchema::BackupDayFolder(bkUp_->Settings.BkUpDir, day));
        EXPECT_EQ(backup.rowsKept, int(days[day].size())) << "night " << d;
        EXPECT_EQ(backup.rowsDropped, 0) << "night " << d;

        // The revision: a day's table stays exactly while some row of it still has its sound in its ring.
        for (const auto& [past, rows] : days) {
            bool playable = false;
            for (const TPacked& p : rows)
                playable = playable || pack_->PackPos(p.row.channel) - p.row.startPos < RingRecords;
            EXPECT_EQ(QFileInfo::exists(dbDir + tableOf(past)), playable)
                << "night " << d << ", day " << past.toString(Qt::ISODate).toStdString();
            if (past == day && !rows.empty()) {
                EXPECT_TRUE(playable) << "the rings came round within day " << d;
            }
        }
        if (d == 4)
            heapOnDay5 = LiveHeapBytes();
    }
    for (const auto& [day, rows] : days)
        deletedDays += QFileInfo::exists(dbDir + tableOf(day)) ? 0 : 1;
    // The rings came round many times: most days are gone from the main database, the last ones stay.
    EXPECT_GE(deletedDays, Days / 2);
    EXPECT_LE(deletedDays, Days - 2);

    // The memory is flat: a month of recording, packing and nightly runs leaves the live heap where it was on
    // day 5, give or take caches (a leak of one channel buffer block per call would add tens of megabytes).
    const qint64 growth = LiveHeapBytes() - heapOnDay5;
    EXPECT_LT(growth, 8 << 20) << "the live heap grew by " << growth << " bytes from day 5 to day 30";

    // Every backup day opens in backup mode and every row plays: it unpacks from the backup day's own sound
    // files to the samples it had on its day.
    ASSERT_TRUE(dbGr_->SetDbMode(TDbMode::Backup));
    for (const auto& [day, rows] : days) {
        ASSERT_TRUE(dbGr_->OpenDayView(day)) << day.toString(Qt::ISODate).toStdString();
        TPVXTable& view = dbGr_->tbl_Gr;
        ASSERT_EQ(view.OrderCount(), int(rows.size())) << day.toString(Qt::ISODate).toStdString();
        std::map<std::pair<int, double>, QByteArray> expected;
        for (const TPacked& p : rows)
            expected[{p.row.channel, p.row.startTime}] = p.samplesHash;
        TExportPlaces places;
        places.dbMode = TDbMode::Backup;
        places.tableFolder = RecordSchema::BackupDayFolder(bkUp_->Settings.BkUpDir, day);
        for (int pos = 0; pos < view.OrderCount(); ++pos) {
            TExportRow row;
            {
                DataLock lock(view.DataSource()->Mutex());
                view.ReadRow(pos);
                row = ReadExportRow(view.RowFields());
            }
            const auto it = expected.find({row.channel, row.startTime});
            ASSERT_NE(it, expected.end()) << day.toString(Qt::ISODate).toStdString() << " row " << pos;
            EXPECT_EQ(samplesHash(ExportSourceOf(row, places)), it->second)
                << day.toString(Qt::ISODate).toStdString() << " row " << pos << " of channel " << row.channel;
        }
    }
    ASSERT_TRUE(dbGr_->SetDbMode(TDbMode::Main));

    const QString journal = journalText();
    EXPECT_EQ(journal.count(QRegularExpression(QStringLiteral("Auto BackUp of [^\r]* - Start"))), Days);
    EXPECT_EQ(journal.count(QRegularExpression(QStringLiteral("Auto BackUp of [^\r]* - Stop"))), Days);
    EXPECT_EQ(journal.count(QStringLiteral("DB revision - Start")), Days);
    EXPECT_EQ(journal.count(QStringLiteral("DB revision - Stop")), Days);
    EXPECT_EQ(journal.count(QRegularExpression(QStringLiteral("Database \\d\\d\\.\\d\\d\\.\\d\\d\\.cds was deleted"))),
              deletedDays);
    for (const char* trouble : {"rror", "annot", "failed", "damaged", "not ready", "Insufficient"})
        EXPECT_FALSE(journal.contains(QLatin1String(trouble))) << trouble << "\n" << journal.toStdString();
}

} // namespace
