// The index kept in step with the tables: copies of a call listed once, tables changed by others read again,
// damaged tables left out, damaged index files built again, and the recorder's queue of row changes.

#include "SearchFixture.h"

#include "db/TPVXDataSource.h"
#include "search/CallIndexSync.h"
#include "search/TCallIndexReader.h"
#include "search/TCallIndexer.h"

#include <QFile>
#include <sqlite3.h>

namespace {

// Small day, backup and archive tables are written into the fixture's folders, an index is brought
// up to date with them, and queries show what it then holds. The first tests call SyncCallIndex on
// a TCallStore directly; the later ones mostly go through TCallIndexer, which works from a queue,
// so they call Start and then WaitIdle before they check results. The last test reads through
// TCallIndexReader while a store keeps the index. Several tests change a file behind the index's
// back, by a direct record write, spoiled bytes or a second SQLite connection, to stand in for
// other programs.
const QDate kDay(2026, 3, 10);

// A query with no condition but the limit matches every listed call. The limit of 1000 lies far
// above the 50 calls of the largest set listed this way, so the hits are not cut short.
TCallResult everything(ICallIndex& index)
{
    TCallQuery q;
    q.limit = 1000;
    return index.Query(q);
}

TCallResult everything(TCallStore& store)
{
    TCallQuery q;
    q.limit = 1000;
    return store.Query(q);
}

// Rewrites one record in place through a data source of its own. The index is told nothing, so it
// can learn of the change only from the table itself. Record numbers start at 0: recNo 1 is the
// second call written.
void setComment(const QString& path, uint32_t recNo, const QString& comment)
{
    const QFileInfo info(path);
    TPVXDataSource ds;
    ds.SetDatabaseName(info.absolutePath() + QLatin1Char('/'));
    ds.SetTableName(info.fileName());
    ds.Open();
    TTableFields& f = ds.StoredFields();
    f.AutoWrite = false;
    // The whole buffer goes back to the table, so the record has to be loaded first; otherwise the
    // fields other than the comment would not be this record's.
    ds.LoadRecord(recNo);
    f.FieldByName(QStringLiteral("Comment"))->SetValue(TVariant(comment));
    ds.WriteRecord(recNo, f.Buffer);
    ds.Close();
}

// Names gives each hit as a letter for its source (M main, B backup, A archive), the table's base
// name and the record number. The test removes the sources one after another and watches which
// copy of a call is listed.
TEST_F(SearchTest, ACallInSeveralTablesIsFoundOnceFromTheFirstThatHoldsIt)
{
    const std::vector<TRow> day = {Call(1, kDay, 8, 0, 30, QStringLiteral("pump")), Call(2, kDay, 8, 0, 30),
                                   Call(1, kDay, 9, 0, 40)};
    write(dayTable(kDay), day);
    write(backupTable(kDay), day);
    // The archive holds a copy of the first call (its own comment) and a call of an older day.
    write(archiveTable(),
          {Call(7, kDay.addDays(-40), 7, 0, 10), Call(1, kDay, 8, 0, 30, QStringLiteral("archived pump"))});
    TCallStore store;
    store.Open(folders.IndexPath());
    SyncCallIndex(store, folders);
    // The hit names carry no file extension, so its four characters, dot included, are cut off.
    const QString d = RecordSchema::DayTableName(kDay).chopped(4);
    // The archive's record 0 comes first because its call is 40 days older. The archive's record 1
    // is missing: it is the 8:00 call of channel 1, already listed from the main table.
    EXPECT_EQ(Names(everything(store)),
              (QStringList{QStringLiteral("A SvArc#0"), QStringLiteral("M %1#0").arg(d),
                           QStringLiteral("M %1#1").arg(d), QStringLiteral("M %1#2").arg(d)}));
    // Eight rows are held (3 main, 3 backup, 2 archive) and four are listed; the other four are
    // the three backup rows and the archive's record 1.
    EXPECT_EQ(store.CopyCount(), 4);
    EXPECT_EQ(store.IntegrityProblem().toStdString(), "") << "step1";

    // The day leaves the main database: its backup takes its place.
    ASSERT_TRUE(QFile::remove(dayTable(kDay)));
    SyncCallIndex(store, folders);
    EXPECT_EQ(Names(everything(store)),
              (QStringList{QStringLiteral("A SvArc#0"), QStringLiteral("B %1#0").arg(d),
                           QStringLiteral("B %1#1").arg(d), QStringLiteral("B %1#2").arg(d)}));
    EXPECT_EQ(store.IntegrityProblem().toStdString(), "") << "step2";

    // The backup day goes too: the archived copy is left, with its comment.
    ASSERT_TRUE(QDir(RecordSchema::BackupDayFolder(folders.backup, kDay)).removeRecursively());
    SyncCallIndex(store, folders);
    EXPECT_EQ(Names(everything(store)), (QStringList{QStringLiteral("A SvArc#0"), QStringLiteral("A SvArc#1")}));
    // The word "archived" stands only in the archive's own comment, so this hit shows that the
    // text searched is that of the copy now listed.
    TCallQuery q;
    q.text = QStringLiteral("archived");
    EXPECT_EQ(Names(store.Query(q)), QStringList{QStringLiteral("A SvArc#1")});
    EXPECT_EQ(store.CopyCount(), 0);

    // It comes back: the main copy is searched again, once.
    write(dayTable(kDay), day);
    SyncCallIndex(store, folders);
    // Three calls of the day and the archive's older one; the archive's record 1 is a copy again
    // and not counted.
    EXPECT_EQ(everything(store).total, 4);
    EXPECT_EQ(store.IntegrityProblem().toStdString(), "");
}

TEST_F(SearchTest, TablesChangedByOthersAreReadAgainAndOnlyThey)
{
    write(dayTable(kDay), {Call(1, kDay, 8, 0, 30), Call(2, kDay, 9, 0, 30, QStringLiteral("old words"))});
    write(dayTable(kDay.addDays(1)), {Call(1, kDay.addDays(1), 8, 0, 30)});
    TCallStore store;
    store.Open(folders.IndexPath());
    TCallSyncReport first = SyncCallIndex(store, folders);
    EXPECT_EQ(first.tablesRead, 2);
    EXPECT_EQ(first.rowsRead, 3);
    // With no table changed in between, a second pass reads none.
    EXPECT_EQ(SyncCallIndex(store, folders).tablesRead, 0);

    setComment(dayTable(kDay), 1, QStringLiteral("new words"));
    const TCallSyncReport second = SyncCallIndex(store, folders);
    EXPECT_EQ(second.tablesRead, 1);
    TCallQuery q;
    // The word is in both the old and the new comment, so a single hit proves the row was replaced
    // and not added beside the old one.
    q.text = QStringLiteral("words");
    const TCallResult r = store.Query(q);
    ASSERT_EQ(r.hits.size(), 1u);
    EXPECT_EQ(r.hits[0].row.comment, QStringLiteral("new words"));

    ASSERT_TRUE(QFile::remove(dayTable(kDay.addDays(1))));
    EXPECT_EQ(SyncCallIndex(store, folders).tablesGone, 1);
    EXPECT_EQ(everything(store).total, 2);
}

TEST_F(SearchTest, ADamagedTableIsLeftOutWithOneJournalLineAndTheRestStaySearchable)
{
    write(dayTable(kDay), {Call(1, kDay, 8, 0, 30)});
    const QString bad = dayTable(kDay.addDays(1));
    {
        // The inner block closes the file, so its bytes are on disk before the sync looks at it.
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(300, '\x7f'));
    }
    TCallStore store;
    store.Open(folders.IndexPath());
    TCallSyncHooks hooks;
    hooks.journal = journal();
    const TCallSyncReport report = SyncCallIndex(store, folders, hooks);
    ASSERT_EQ(report.damaged.size(), 1);
    EXPECT_TRUE(report.damaged[0].startsWith(bad)) << report.damaged[0].toStdString();
    ASSERT_EQ(journalLines().size(), 1);
    EXPECT_TRUE(journalLines()[0].contains(bad));
    EXPECT_EQ(everything(store).total, 1);
    // A table left out as damaged does not keep the index from counting as complete.
    EXPECT_TRUE(store.Complete());

    // Not again while it stays as it is; found once it is a table again.
    SyncCallIndex(store, folders, hooks);
    EXPECT_EQ(journalLines().size(), 1);
    ASSERT_TRUE(QFile::remove(bad));
    write(bad, {Call(3, kDay.addDays(1), 8, 0, 30)});
    SyncCallIndex(store, folders, hooks);
    EXPECT_EQ(everything(store).total, 2);
}

TEST_F(SearchTest, AnIndexFileThatIsNotUsableIsBuiltAgainWithAJournalLine)
{
    write(dayTable(kDay), {Call(1, kDay, 8, 0, 30, QStringLiteral("valve")), Call(2, kDay, 9, 0, 30)});
    const QString path = folders.IndexPath();
    // The store is gone when this returns, so a case spoils a finished index that nobody holds
    // open.
    const auto goodIndex = [&] {
        TCallStore store;
        store.Open(path);
        SyncCallIndex(store, folders);
    };
    // Each case leaves a different unusable file at the index path. The loop below expects the
    // same from all: a ready index with both calls and one journal line.
    const struct {
        const char* name;
        std::function<void()> spoil;
    } cases[] = {
        {"garbage",
         [&] {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(QByteArray(8192, 'x'));
         }},
        {"cut short",
         [&] {
             goodIndex();
             QFile f(path);
             ASSERT_GT(f.size(), 8192);
             ASSERT_TRUE(f.resize(f.size() / 2));
         }},
        {"pages overwritten",
         [&] {
             goodIndex();
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             const qint64 size = f.size();
             // Every second block of 4096 bytes is overwritten, starting with the second. The
             // first block, with SQLite's file header, stays whole, so the file still looks like a
             // database and the damage lies further in.
             for (qint64 at = 4096; at < size; at += 4096 * 2) {
                 f.seek(at);
                 f.write(QByteArray(4096, '\x55'));
             }
         }},
        {"another program's database",
         [&] {
             sqlite3* db = nullptr;
             // The loop has removed the index files, so SQLite creates a new database here, with a
             // table "calls" of quite different columns.
             ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
             sqlite3_exec(db, "CREATE TABLE calls(x); INSERT INTO calls VALUES (1);", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
        {"an older layout",
         [&] {
             goodIndex();
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
             // SQLite keeps user_version for the application and does not interpret it; only the
             // number changes here, the tables stay good.
             sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCallStore::RemoveFiles(path);
        c.spoil();
        {
            // The journal lines are shared with the indexer, hence the lock. Clearing them makes
            // the count below that of this case alone.
            std::lock_guard<std::mutex> lock(linesMutex);
            lines.clear();
        }
        TCallIndexer indexer(folders);
        indexer.SetJournal(journal());
        indexer.Start();
        ASSERT_TRUE(indexer.WaitIdle(30000));
        EXPECT_EQ(indexer.State(), TCallIndexer::TState::Ready) << indexer.LastError().toStdString();
        const TCallResult r = everything(indexer);
        EXPECT_EQ(r.state, TCallResult::State::Ready) << r.error.toStdString();
        EXPECT_EQ(r.total, 2);
        TCallQuery q;
        q.text = QStringLiteral("valve");
        EXPECT_EQ(indexer.Query(q).total, 1);
        const QStringList journalNow = journalLines();
        EXPECT_EQ(journalNow.size(), 1) << journalNow.join(QLatin1Char('\n')).toStdString();
        // EXPECT_EQ goes on after a failure, so the first line is read only if there is one.
        if (!journalNow.isEmpty()) {
            EXPECT_TRUE(journalNow[0].startsWith(QStringLiteral("Call index - rebuilt")));
        }
    }
}

TEST_F(SearchTest, SomethingElseAtTheIndexPathIsAnErrorAndNothingIsRemoved)
{
    write(dayTable(kDay), {Call(1, kDay, 8, 0, 30)});
    // A folder stands where the index file should be, which SQLite cannot open as a database.
    ASSERT_TRUE(QDir().mkpath(folders.IndexPath()));
    TCallIndexer indexer(folders);
    indexer.SetJournal(journal());
    indexer.Start();
    // A failed start also ends in the idle state, so the wait succeeds and the failure shows only
    // in State and in the query's result.
    ASSERT_TRUE(indexer.WaitIdle(30000));
    EXPECT_EQ(indexer.State(), TCallIndexer::TState::Failed);
    const TCallResult r = everything(indexer);
    EXPECT_EQ(r.state, TCallResult::State::Failed);
    EXPECT_TRUE(r.error.contains(folders.IndexPath())) << r.error.toStdString();
    EXPECT_TRUE(QFileInfo(folders.IndexPath()).isDir());
}

TEST_F(SearchTest, RowChangesGoThroughTheQueueAndNeverWaitForALockedIndex)
{
    const QString path = dayTable(kDay);
    write(path, {Call(1, kDay, 8, 0, 30)});
    TCallIndexer indexer(folders);
    indexer.SetJournal(journal());
    indexer.Start();
    ASSERT_TRUE(indexer.WaitIdle(30000));
    const TCallTable table{TCallSourceKind::Main, path};

    // Another program holds the index for writing: the changes are taken at once all the same.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(folders.IndexPath()).constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without waiting for a first write, and
    // holds it until the COMMIT below.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    TCallRow added;
    added.recNo = 1;
    added.channel = 4;
    added.startTime = OleDateAt(kDay, 10, 0);
    added.lenSeconds = 50;
    added.telNo = QStringLiteral("5551234");
    indexer.Add(table, added);
    added.comment = QStringLiteral("called back");
    indexer.Update(table, added);
    indexer.Remove(table, 0);
    // The three calls above have returned, yet the indexer is not idle: the changes are waiting
    // for the lock.
    EXPECT_FALSE(indexer.WaitIdle(100));
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    ASSERT_TRUE(indexer.WaitIdle(30000));
    TCallQuery q;
    q.text = QStringLiteral("called");
    const TCallResult r = indexer.Query(q);
    ASSERT_EQ(r.hits.size(), 1u);
    EXPECT_EQ(r.hits[0].row.recNo, 1u);
    EXPECT_EQ(r.hits[0].row.telNo, QStringLiteral("5551234"));
    // One call at the start, one added, one removed. The hit above carries the comment of the
    // update, so the changes were applied in the order they were given.
    EXPECT_EQ(everything(indexer).total, 1);

    // The table as it is on disk wins at the next look at the stamps (record 1 was never written to it).
    indexer.CheckNow();
    ASSERT_TRUE(indexer.WaitIdle(30000));
    // Record 0, removed only in the index, is back, and record 1 is gone.
    EXPECT_EQ(Names(everything(indexer)),
              QStringList{QStringLiteral("M %1#0").arg(QFileInfo(path).completeBaseName())});
}

TEST_F(SearchTest, AFullQueueFoldsRowChangesIntoReadingTheTable)
{
    const QString path = dayTable(kDay);
    std::vector<TRow> rows;
    // Channels run from 1 to 16 and start again (i = 16 gives channel 1); each row has its own
    // minute, so no two rows are copies of one call.
    for (int i = 0; i < 50; ++i)
        rows.push_back(Call(1 + i % 16, kDay, 8, i, 30, QStringLiteral("row %1").arg(i)));
    write(path, rows);
    TCallIndexer indexer(folders);
    indexer.SetJournal(journal());
    indexer.SetQueueLimit(3);
    indexer.Start();
    ASSERT_TRUE(indexer.WaitIdle(30000));
    // Written after the index was up to date and without telling it: the word can be found only if
    // the table is read again.
    setComment(path, 7, QStringLiteral("changed"));
    const TCallTable table{TCallSourceKind::Main, path};
    // Twenty removals against a queue limit of 3. The table itself keeps all its rows, so a total
    // of 50 below shows it was read again; removals applied one by one would leave 30.
    for (int i = 0; i < 20; ++i) {
        TCallRow r;
        r.recNo = uint32_t(i);
        indexer.Remove(table, r.recNo);
    }
    ASSERT_TRUE(indexer.WaitIdle(30000));
    TCallQuery q;
    q.text = QStringLiteral("changed");
    EXPECT_EQ(indexer.Query(q).total, 1);
    EXPECT_EQ(everything(indexer).total, 50);
}

} // namespace

namespace {

// A build of many tables makes the index of the numbers (and, into an empty index, the word index) after the
// rows, and a build cut short gets them back at the next opening.
TEST_F(SearchTest, ABuildOfManyTablesKeepsNumbersAndWordsSearchable)
{
    for (int d = 0; d < 30; ++d)
        write(dayTable(kDay.addDays(d)),
              {Call(1, kDay.addDays(d), 8, 0, 30, QStringLiteral("valve %1").arg(d),
                    QStringLiteral("+7495%1").arg(d, 3, 10, QLatin1Char('0'))),
               Call(2, kDay.addDays(d), 9, 0, 30, {}, QStringLiteral("8800"))});
    // Looks into the file through a connection of its own, so it sees what is stored and not what
    // the store believes. A failed step gives -1, which counts as not there.
    const auto schemaHas = [&](const char* name) {
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(folders.IndexPath()).constData(), &db);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema WHERE name = ?", -1, &s, nullptr);
        sqlite3_bind_text(s, 1, name, -1, SQLITE_STATIC);
        const int n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
        sqlite3_finalize(s);
        sqlite3_close(db);
        return n == 1;
    };
    // Each of the 30 days has one number from +7495000 to +7495029, found by prefix, and one 8800,
    // found as a whole. The query is reset between searches so that the conditions do not add up.
    const auto findsAll = [&](TCallStore& store) {
        TCallQuery q;
        q.telNo = QStringLiteral("+7495");
        q.telNoPrefix = true;
        EXPECT_EQ(store.Query(q).total, 30);
        q = {};
        q.telNo = QStringLiteral("8800");
        EXPECT_EQ(store.Query(q).total, 30);
        q = {};
        q.text = QStringLiteral("valve");
        EXPECT_EQ(store.Query(q).total, 30);
        EXPECT_EQ(store.IntegrityProblem().toStdString(), "");
    };
    {
        TCallStore store;
        store.Open(folders.IndexPath());
        SyncCallIndex(store, folders);
        findsAll(store);
        EXPECT_TRUE(schemaHas("calls_telno"));
        EXPECT_TRUE(schemaHas("calls_text_add"));
        // As a build that was killed leaves them.
        store.SuspendNumberIndex();
        store.SuspendWordIndex();
    }
    // Both are really gone from the file, so finding them after the next Open proves that opening
    // alone made them, before any sync.
    EXPECT_FALSE(schemaHas("calls_telno"));
    EXPECT_FALSE(schemaHas("calls_text_add"));
    TCallStore again;
    again.Open(folders.IndexPath());
    EXPECT_TRUE(schemaHas("calls_telno"));
    EXPECT_TRUE(schemaHas("calls_text_add"));
    findsAll(again);
    // The word index follows the rows again.
    write(dayTable(kDay.addDays(40)), {Call(1, kDay.addDays(40), 8, 0, 30, QStringLiteral("valve again"))});
    SyncCallIndex(again, folders);
    TCallQuery q;
    // Only the row just written holds this word, so the hit comes from a row added after the word
    // index was made anew.
    q.text = QStringLiteral("again");
    EXPECT_EQ(again.Query(q).total, 1);
}

} // namespace

namespace {

// Client mode reads the index the served recorder keeps: found calls once it is complete, "being rebuilt"
// while it is missing or being made.
TEST_F(SearchTest, AReaderSearchesAnIndexItDoesNotKeep)
{
    write(dayTable(kDay), {Call(1, kDay, 8, 0, 30, QStringLiteral("valve"))});
    // The reader is handed a function that gives the path, not the path itself.
    TCallIndexReader reader([this] { return folders.IndexPath(); });
    TCallQuery q;
    EXPECT_EQ(reader.Query(q).state, TCallResult::State::Rebuilding) << "missing";
    reader.Add({TCallSourceKind::Main, dayTable(kDay)}, {});
    EXPECT_FALSE(QFileInfo::exists(folders.IndexPath())) << "a reader writes nothing";
    {
        TCallStore store;
        store.Open(folders.IndexPath());
        // Opening the store is not enough: until a sync has run through, the reader reports a
        // rebuild rather than an empty result.
        EXPECT_EQ(reader.Query(q).state, TCallResult::State::Rebuilding) << "not complete";
        SyncCallIndex(store, folders);
    }
    q.text = QStringLiteral("valve");
    // The same reader object that reported a rebuild twice now finds the call, without being told
    // of the change.
    const TCallResult r = reader.Query(q);
    EXPECT_EQ(r.state, TCallResult::State::Ready) << r.error.toStdString();
    EXPECT_EQ(r.total, 1);
}

} // namespace
