// A table that one writer keeps open for good (the recorder packing rows) and that other writers change for a
// moment: each of them gets its turn, and what both wrote is in the table.

#include "DbTestSupport.h"
#include "db/DbErrors.h"
#include "db/TableTriple.h"

#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <thread>

namespace {

// Appends one row as the packing thread does: the turn of a waiting writer, handshake, blank record, fields,
// post, flush.
void appendRow(TPVXDataSource& ds, TPVXTable& cursor, int chanel)
{
    ds.YieldTurn();
    ds.BeginAppend();
    try {
        DataLock lock(ds.Mutex());
        cursor.Append();
        cursor.SetFieldValue(QStringLiteral("Chanel"), int32_t(chanel));
        cursor.SetFieldValue(QStringLiteral("StartTime"), 40000.0 + cursor.Fields().RecNo);
        cursor.Post();
        ds.Flush();
    } catch (...) {
        ds.EndAppend();
        throw;
    }
    ds.EndAppend();
}

int liveRowsOf(TPVXDataSource& ds, int chanel)
{
    DataLock lock(ds.Mutex());
    TTableFields& f = ds.StoredFields();
    int rows = 0;
    for (int pos = 0; pos < ds.RecordMap().Count(); ++pos) {
        ds.LoadRecord(ds.RecordMap().At(pos).RecNo);
        int64_t value = 0;
        f.FieldByName(QStringLiteral("Chanel"))->Value().ToInt64(value);
        rows += value == chanel;
    }
    return rows;
}

} // namespace

// While a writer that keeps the table open appends rows without a pause (or only looks in between, as the
// packing thread does when nothing waits), appends, rewrites and deletes of other openings each get the table
// within their wait, and no row of either side is lost.
TEST_F(DbTest, WriterThatKeepsTheTableOpenGivesOthersTheirTurn)
{
    for (const bool busy : {true, false}) {
        SCOPED_TRACE(busy ? "keeper appends" : "keeper idles");
        const QString name = busy ? QStringLiteral("busy.cds") : QStringLiteral("idle.cds");
        auto keeper = source(name);
        keeper->Open();
        TPVXTable cursor;
        cursor.SetDataSource(keeper.get());
        cursor.SetActive(true);
        appendRow(*keeper, cursor, 1);
        appendRow(*keeper, cursor, 1);

        std::atomic<bool> stop{false};
        std::atomic<int> kept{2};
        std::thread recorder([&] {
            while (!stop) {
                if (busy) {
                    appendRow(*keeper, cursor, 1);
                    ++kept;
                } else {
                    keeper->YieldTurn();
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            }
        });
        int appended = 0, deletedFirst = 0;
        for (int round = 0; round < 3; ++round) {
            for (const char* change : {"append", "set", "delete"}) {
                SCOPED_TRACE(std::string(change) + " round " + std::to_string(round));
                auto other = source(name);
                other->SetLockWait(5000);
                other->Open();
                ASSERT_FALSE(other->ReadOnly()) << "the keeper never gave the table up";
                DataLock lock(other->Mutex());
                TTableFields& f = other->StoredFields();
                f.AutoWrite = false;
                if (std::string(change) == "append") {
                    other->BeginAppend();
                    other->AppendBlank();
                    f.FieldByName(QStringLiteral("Chanel"))->SetValue(TVariant(int32_t(9)));
                    other->WriteRecord(f.RecNo, f.Buffer);
                    other->Flush();
                    other->EndAppend();
                    ++appended;
                } else if (std::string(change) == "set") {
                    other->LoadRecord(1);
                    f.FieldByName(QStringLiteral("Comment"))->SetValue(TVariant(QStringLiteral("seen")));
                    other->WriteRecord(1, f.Buffer);
                } else if (!other->IsDeleted(0)) {
                    other->DeleteRecords({0});
                    ++deletedFirst;
                }
                other->Close();
            }
        }
        stop = true;
        recorder.join();
        ASSERT_TRUE(keeper->Active());
        EXPECT_FALSE(keeper->ReadOnly());
        EXPECT_EQ(liveRowsOf(*keeper, 9), appended);
        EXPECT_EQ(liveRowsOf(*keeper, 1), kept - deletedFirst);
        keeper->LoadRecord(1);
        EXPECT_EQ(keeper->StoredFields().FieldByName(QStringLiteral("Comment"))->Value().ToString(),
                  QStringLiteral("seen"));
        // The keeper's own cursor follows the table as the others left it.
        EXPECT_EQ(cursor.OrderCount(), keeper->RecordMap().Count());
        keeper->Close();
        auto check = source(name);
        check->SetReadOnly(true);
        check->Open();
        EXPECT_EQ(check->RecordMap().Count(), appended + kept - deletedFirst);
    }
}

// An opening that fell back to reading because another writer held the table never takes an append for
// written: the append is refused while the other one holds the table and goes through once it is free.
TEST_F(DbTest, AppendOfAnOpeningThatFellBackToReadingIsRefusedUntilTheTableIsFree)
{
    auto holder = source();
    holder->Open();
    auto late = source();
    late->SetLockWait(0);
    late->Open();
    ASSERT_TRUE(late->ReadOnlyFallback());
    TPVXTable cursor;
    cursor.SetDataSource(late.get());
    cursor.SetActive(true);
    EXPECT_THROW(late->BeginAppend(), EDataWriteError);
    EXPECT_THROW(appendRow(*late, cursor, 4), EDataWriteError);
    EXPECT_EQ(late->RecordCount(), 0u);
    holder->Close();
    appendRow(*late, cursor, 4);
    EXPECT_FALSE(late->ReadOnly());
    EXPECT_EQ(liveRowsOf(*late, 4), 1);
    late->Close();
    holder->Open();
    EXPECT_EQ(holder->RecordMap().Count(), 1);
}

// A copy of a table that a writer appends to and deletes from meanwhile (the day backup, the safety copies)
// is the table of one moment: every copy opens cleanly.
TEST_F(DbTest, CopyOfATableBeingChangedIsConsistent)
{
    std::atomic<bool> stop{false};
    auto recorder = source();
    recorder->Open();
    TPVXTable cursor;
    cursor.SetDataSource(recorder.get());
    cursor.SetActive(true);
    // A fast recorder (about 2000 rows a second) that now and then deletes a row.
    std::thread writer([&] {
        for (int row = 1; !stop; ++row) {
            appendRow(*recorder, cursor, 3);
            if (row % 5 == 0)
                recorder->DeleteRecords({int64_t(recorder->RecordCount()) - 3});
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    const QString copies = dir + QStringLiteral("copies/");
    QStringList failures;
    for (int i = 0; i < 200; ++i) {
        if (!TableTriple::Copy(dir, QStringLiteral("t.cds"), copies, QStringLiteral("t.cds"))) {
            failures << QStringLiteral("copy %1 was refused").arg(i);
            continue;
        }
        TPVXDataSource copy;
        copy.SetDatabaseName(copies);
        copy.SetTableName(QStringLiteral("t.cds"));
        copy.SetReadOnly(true);
        try {
            copy.Open();
            copy.Close();
        } catch (const EDbError& e) {
            failures << e.Message();
        }
    }
    stop = true;
    writer.join();
    recorder->Close();
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " of 200 copies: " << failures.first().toStdString();
}

// A table deleted under the writer that keeps it open is written again at its place before the next change,
// with every record, and the writer says so; one shortened under it is given up before anything more is
// written into it, with an error naming it.
TEST_F(DbTest, TableDeletedOrShortenedUnderItsWriterIsNoticed)
{
    for (const bool deleted : {true, false}) {
        SCOPED_TRACE(deleted ? "deleted" : "shortened");
        const QString name = deleted ? QStringLiteral("gone.cds") : QStringLiteral("short.cds");
        auto keeper = source(name);
        QStringList notices;
        keeper->Notice = [&notices](const QString& text) { notices << text; };
        keeper->Open();
        TPVXTable cursor;
        cursor.SetDataSource(keeper.get());
        cursor.SetActive(true);
        for (int i = 0; i < 3; ++i)
            appendRow(*keeper, cursor, 2);
        if (deleted) {
            ASSERT_TRUE(QFile::remove(dir + name));
            ASSERT_TRUE(QFile::remove(keeper->MapPath()));
            appendRow(*keeper, cursor, 2);
            ASSERT_EQ(notices.size(), 1);
            EXPECT_TRUE(notices.first().contains(QLatin1String("was deleted by another program")))
                << notices.first().toStdString();
            keeper->Close();
            auto check = source(name);
            check->SetReadOnly(true);
            check->Open();
            EXPECT_EQ(liveRowsOf(*check, 2), 4);
        } else {
            ASSERT_TRUE(QFile::resize(dir + name, 300));
            try {
                appendRow(*keeper, cursor, 2);
                ADD_FAILURE() << "the append went into a shortened table";
            } catch (const EDataWriteError& e) {
                EXPECT_TRUE(e.Message().contains(QLatin1String("was shortened by another program")))
                    << e.Message().toStdString();
            }
            EXPECT_FALSE(keeper->Active());
            EXPECT_EQ(QFileInfo(dir + name).size(), 300) << "nothing more was written into it";
        }
    }
}
