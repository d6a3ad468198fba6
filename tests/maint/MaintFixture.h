#pragma once
// The maintenance tests' world: a main database folder with day tables, per-channel packed rings whose every
// 1024-byte record carries its channel and logical record number (so a copied byte range names where it came
// from), and the ring state the runs test rows against.

#include "config/Cfg.h"
#include "db/DbHandshake.h"
#include "db/RecordSchema.h"
#include "db/TPVXDataSource.h"
#include "db/TPVXTable.h"
#include "maint/RecordRows.h"
#include "maint/TRingState.h"
#include "platform/clock/TClock.h"
#include "kernel/Journal.h"
#include "signal/RecordingTable.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

using TRow = TRecordingRow;

class MaintTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString root, dbDir;
    TRingState rings;

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path() + QLatin1Char('/');
        dbDir = root + QStringLiteral("db/");
        ASSERT_TRUE(QDir().mkpath(dbDir));
        DbHandshake::SetLockFilePath(root + QStringLiteral("handshake.lock"));
        SetJournalFolder(root + QStringLiteral("SJ/"));
    }
    void TearDown() override { SetJournalFolder(QString()); }

    // A ring of `capacity` records for the channel, packed up to packPos (records). Record i of the file holds
    // the logical record that was written last into it, below packPos.
    void makeRing(int ch, qint64 capacity, qint64 packPos)
    {
        TRingState::Channel& c = rings.Of(ch);
        c.ring = root + QStringLiteral("rings/%1.pkc").arg(ch);
        c.capacity = capacity;
        c.packPos = packPos;
        QDir().mkpath(root + QStringLiteral("rings"));
        QByteArray bytes(int(capacity * 1024), 0);
        for (qint64 slot = 0; slot < capacity; ++slot) {
            // The newest logical record below packPos stored in this slot.
            qint64 logical = packPos - 1 - ((packPos - 1 - slot) % capacity + capacity) % capacity;
            if (logical < 0)
                logical = slot;
            fillRecord(bytes.data() + slot * 1024, ch, logical);
        }
        QFile f(c.ring);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static void fillRecord(char* record, int ch, qint64 logical)
    {
        const QByteArray tag = QStringLiteral("c%1r%2").arg(ch).arg(logical, 9, 10, QLatin1Char('0')).toLatin1();
        for (int i = 0; i < 1024; i += 16)
            std::memcpy(record + i, tag.constData(), size_t(std::min<qsizetype>(16, tag.size())));
    }
    // The bytes a ring record holds after the fixture made it.
    static QByteArray recordBytes(int ch, qint64 logical)
    {
        QByteArray b(1024, 0);
        fillRecord(b.data(), ch, logical);
        return b;
    }

    static QString tableOf(const QDate& day) { return RecordSchema::DayTableName(day); }

    static void writeTable(const QString& folder, const QString& table, const std::vector<TRow>& rows)
    {
        WriteRecordingTable(folder, table, rows);
    }

    static std::vector<TRecordRow> rowsOf(const QString& folder, const QString& table)
    {
        std::vector<TRecordRow> rows;
        QString error;
        EXPECT_TRUE(ReadTableRows(folder, table, rows, &error)) << error.toStdString();
        return rows;
    }

    static QByteArray readAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static QString journalText()
    {
        QString all;
        for (const QFileInfo& fi : QDir(JournalFolder()).entryInfoList(QDir::Files))
            all += QString::fromUtf8(readAll(fi.absoluteFilePath()));
        return all;
    }

    static double at(const QDate& day, int h, int m, int s = 0) { return OleDateAt(day, h, m, s); }
    static double minutes(double m) { return m / 1440.0; }
};

// The same world on an injected clock, for the windows' cores with their alarms and workers.
class MaintClockTest : public MaintTest {
protected:
    TClock clock;
    // Read by the workers (the pack thread asks the clock) while the test moves it on.
    std::atomic<qint64> nowMs{0};

    void SetUp() override
    {
        MaintTest::SetUp();
        if (!QCoreApplication::instance())
            app_ = std::make_unique<QCoreApplication>(argc_, argv_);
        clock.SetWallSource([this] { return nowMs.load(); });
        CfgDefaults();
        SetJournalFolder(root + QStringLiteral("SJ/")); // the defaults point the journal into the shared home
        EditRunFolders([&](TRunFolders& f) { f.dbDir = dbDir; });
        EditRunFolders([&](TRunFolders& f) { f.channels = 4; });
    }
    void setNow(const QDate& day, const QTime& time) { nowMs = QDateTime(day, time).toMSecsSinceEpoch(); }

private:
    int argc_ = 1;
    char arg0_[8] = "test";
    char* argv_[1] = {arg0_};
    std::unique_ptr<QCoreApplication> app_;
};
