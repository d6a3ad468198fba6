// The packing cursor's safety copies in the journal: refreshed every few rows all day, said once per table, and
// said again when a copy fails and when it is made again after that.

#include "capture/THandOver.h"
#include "db/RecordSchema.h"
#include "db/TPVXDataSource.h"
#include "kernel/Journal.h"
#include "pack/TPackLedger.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString JournalToday()
{
    QFile f(DayJournalFileName(QDate::currentDate()));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(PackLedgerCopies, EachTableCopyIsJournalledOnceAndEveryFailure)
{
    QTemporaryDir dir;
    const QString db = dir.path() + QStringLiteral("/db/");
    TPVXDataSource ds;
    RecordSchema::Define(ds.DefFields());
    TPackLedger ledger;
    ledger.SetDataSource(&ds);
    ledger.SetCopyPolicy(true, 2, true, 3);
    const QDate day(2027, 1, 3);
    ASSERT_TRUE(ledger.OpenDay(day, db));
    const qsizetype before = JournalToday().count(QStringLiteral("Copy-"));
    const auto append = [&](int rows) {
        for (int i = 0; i < rows; ++i) {
            THandedRecord record;
            record.channel = 1;
            record.entry = {i * 100, 100, QDateTime(day, QTime(10, 0, i % 60)), 1};
            QString error;
            ASSERT_TRUE(ledger.AppendRow(1, record, i, 1, db, &error)) << error.toStdString();
        }
    };
    append(12); // six refreshes of copy 1, four of copy 2
    QString journal = JournalToday();
    EXPECT_EQ(journal.count(QStringLiteral("Copy-1 DB: 01.03.27.cds")), 1);
    EXPECT_EQ(journal.count(QStringLiteral("Copy-2 DB: 01.03.27.cds")), 1);
    EXPECT_EQ(journal.count(QStringLiteral("Copy-")), before + 2);

    // The copy folder taken by a file: copy 1 fails, once in the journal however often it is tried.
    ASSERT_TRUE(QDir(db + QStringLiteral("Safe")).removeRecursively());
    QFile blocker(db + QStringLiteral("Safe"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    append(6);
    journal = JournalToday();
    EXPECT_EQ(journal.count(QStringLiteral("Copy-1 DB not made: 01.03.27.cds")), 1);
    EXPECT_EQ(journal.count(QStringLiteral("Copy-2 DB: 01.03.27.cds")), 1);
    // Room again: the next copy is said once more.
    ASSERT_TRUE(QFile::remove(db + QStringLiteral("Safe")));
    append(4);
    journal = JournalToday();
    EXPECT_EQ(journal.count(QStringLiteral("Copy-1 DB: 01.03.27.cds")), 2);
    EXPECT_EQ(journal.count(QStringLiteral("Copy-1 DB not made")), 1);
    ledger.Close();
}
