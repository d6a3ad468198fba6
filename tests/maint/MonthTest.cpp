// A month of nights on the injected clock: every day four channels record into small rings that come round
// every few days; at 00:10 the backup of the day before runs, at 03:00 the revision. Each backup day holds every
// call of its day with the sound it had, and each night the revision deletes exactly the days whose calls have
// all been recorded over.

#include "MaintFixture.h"
#include "maint/Tfrm_SvBkUp.h"
#include "maint/Tfrm_SvDBRev.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <map>

namespace {

class Month : public MaintClockTest {
protected:
    static constexpr int Channels = 4;
    static constexpr qint64 Capacity = 400; // records: about four days of calls

    void SetUp() override
    {
        MaintClockTest::SetUp();
        for (int ch = 1; ch <= Channels; ++ch)
            makeRing(ch, Capacity, 0);
    }

    // Packs a call into the channel's ring: its records carry the channel and their logical position.
    qint64 pack(int ch, qint64 records)
    {
        TRingState::Channel& c = rings.Of(ch);
        const qint64 start = c.packPos;
        QFile ring(c.ring);
        EXPECT_TRUE(ring.open(QIODevice::ReadWrite));
        for (qint64 r = start; r < start + records; ++r) {
            ring.seek((r % Capacity) * 1024);
            ring.write(recordBytes(ch, r));
        }
        c.packPos += records;
        return start;
    }
};

TEST_F(Month, NightlyBackupsAndRevisionsOverThirtyDays)
{
    const QDate first(2026, 11, 1);
    Tfrm_SvBkUp backup(nullptr, &clock);
    backup.Settings.BkUpDir = root + QStringLiteral("BkUp/");
    backup.Settings.AutoBkUp_On = true;
    backup.ApplySettings();
    backup.Rings = [this] { return rings; };
    Tfrm_SvDBRev revision(nullptr, &clock);
    revision.Rings = [this] { return rings; };
    QRandomGenerator rng(7);
    // The calls of each day as packed: channel, start in the ring, length.
    std::map<QDate, std::vector<TRow>> calls;

    for (int d = 0; d < 30; ++d) {
        const QDate day = first.addDays(d);
        std::vector<TRow> rows;
        const int count = 6 + int(rng.bounded(10));
        for (int i = 0; i < count; ++i) {
            const int ch = 1 + int(rng.bounded(Channels));
            const qint64 len = 5 + rng.bounded(30);
            rows.push_back({.channel = ch,
                            .startTime = at(day, 8, i * 10),
                            .lenTime = len / 86400.0,
                            .startPos = pack(ch, len),
                            .lenPos = len});
        }
        if (d % 9 != 4) // now and then a day without calls at all: no table
            writeTable(dbDir, tableOf(day), rows);
        else
            rows.clear();
        calls[day] = rows;

        // The night after the day.
        const QDate night = day.addDays(1);
        setNow(night, QTime(0, 10, 0, 300));
        ASSERT_TRUE(backup.Alarm().Check());
        backup.WaitForEnd();
        const QString folder = RecordSchema::BackupDayFolder(backup.Settings.BkUpDir, day);
        if (rows.empty()) {
            EXPECT_FALSE(QFileInfo::exists(folder)) << d;
        } else {
            // Every call of the day is in its backup and its sound is what was packed.
            const auto kept = rowsOf(folder, tableOf(day));
            ASSERT_EQ(kept.size(), rows.size()) << d;
            for (size_t i = 0; i < kept.size(); ++i) {
                const QByteArray sound = readAll(folder + QStringLiteral("%1.pkc").arg(kept[i].channel));
                for (qint64 r = 0; r < kept[i].lenPos; ++r)
                    ASSERT_EQ(sound.mid(int((kept[i].startPos + r) * 1024), 1024),
                              recordBytes(rows[i].channel, rows[i].startPos + r))
                        << "day " << d << " row " << i << " record " << r;
            }
        }

        setNow(night, QTime(3, 0, 0, 200));
        ASSERT_TRUE(revision.Alarm().Check());
        revision.WaitForEnd();
        // A day's table stays exactly while some channel's newest call of it is still in its ring.
        for (const auto& [past, pastRows] : calls) {
            if (pastRows.empty())
                continue;
            std::map<int, qint64> newest;
            for (const TRow& r : pastRows)
                newest[r.channel] = r.startPos;
            bool playable = false;
            for (const auto& [ch, start] : newest)
                playable = playable || rings.Of(ch).packPos - start < Capacity;
            EXPECT_EQ(QFileInfo::exists(dbDir + tableOf(past)), playable)
                << "night " << d << ", day " << past.toString(Qt::ISODate).toStdString();
            // Its backup stays whatever happens to it.
            EXPECT_TRUE(
                QFileInfo::exists(RecordSchema::BackupDayFolder(backup.Settings.BkUpDir, past) + tableOf(past)));
        }
    }
    // The rings came round many times: the early days are gone, the last few stay.
    int tables = 0;
    for (const auto& [day, rows] : calls)
        tables += QFileInfo::exists(dbDir + tableOf(day)) ? 1 : 0;
    EXPECT_GE(tables, 3);
    EXPECT_LE(tables, 15);
    const QString journal = journalText();
    EXPECT_EQ(journal.count(QRegularExpression(QStringLiteral("Auto BackUp of [^\r]* - Start"))), 30);
    EXPECT_EQ(journal.count(QRegularExpression(QStringLiteral("Auto BackUp of [^\r]* - Stop"))), 30);
    EXPECT_EQ(journal.count(QStringLiteral("DB revision - Stop")), 30);
    EXPECT_FALSE(journal.contains(QStringLiteral("Cannot"))) << journal.toStdString();
    EXPECT_FALSE(journal.contains(QStringLiteral("Error"))) << journal.toStdString();
}

} // namespace
