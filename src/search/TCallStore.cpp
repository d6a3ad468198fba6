/*
 * Keeps the rows of the call tables in one SQLite file and answers searches over them. A key in
 * calls is made of start second, channel and a running number, so rows lie in time order; the same
 * call from another kind of table waits in calls_dup and takes the key over when the searched row
 * goes. Changes pass through insertRow, removeKey and promote, while triggers carry the words to
 * calls_text. The source list is cached and read again after a rollback. AddRow, UpdateRow and
 * RemoveRow open no transaction, so a caller puts Begin and Commit around them.
 */
#include "search/TCallStore.h"

#include "search/CallQueryText.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <algorithm>
#include <limits>
#include <unordered_map>

namespace {

// Stored in the file's header; with kLayout it lets checkSchema tell a usable file from a foreign
// one. A change to the tables below needs a new kLayout, or an old file would be opened with the
// wrong columns.
constexpr int kApplicationId = 0x53564349; // "SVCI"
constexpr int kLayout = 3;

// The index of the numbers, made after the rows when a build reads many tables (see SuspendNumberIndex).
const char kNumberIndex[] = "CREATE INDEX IF NOT EXISTS calls_telno ON calls(telno) WHERE telno <> ''";

// A source's lo and hi enclose the keys its rows use and stay NULL until they are first set;
// nextrec is one past its highest record number. In calls_dup, twin is the key in calls that the
// copy waits for. calls_archive covers only kind 2, the archive. calls_text keeps words but no
// text (content='calls'), so removing an entry needs the exact old comment, which the triggers
// hand over.
const char kSchema[] = R"sql(
CREATE TABLE sources(id INTEGER PRIMARY KEY, kind INTEGER NOT NULL, path TEXT NOT NULL UNIQUE,
                     stamp TEXT NOT NULL DEFAULT '', damaged INTEGER NOT NULL DEFAULT 0, lo INTEGER, hi INTEGER,
                     nextrec INTEGER NOT NULL DEFAULT 0);
CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE calls(id INTEGER PRIMARY KEY, src INTEGER NOT NULL, recno INTEGER NOT NULL, kind INTEGER NOT NULL,
                   len INTEGER NOT NULL, telno TEXT NOT NULL, comment TEXT NOT NULL);
CREATE UNIQUE INDEX calls_archive ON calls(src, recno) WHERE kind = 2;
CREATE TABLE calls_dup(id INTEGER PRIMARY KEY, twin INTEGER NOT NULL, src INTEGER NOT NULL, recno INTEGER NOT NULL,
                       kind INTEGER NOT NULL, len INTEGER NOT NULL, telno TEXT NOT NULL, comment TEXT NOT NULL);
CREATE UNIQUE INDEX calls_dup_src ON calls_dup(src, recno);
CREATE INDEX calls_dup_twin ON calls_dup(twin);
CREATE VIRTUAL TABLE calls_text USING fts5(comment, content='calls', content_rowid='id',
                                           tokenize='unicode61 remove_diacritics 2', columnsize=0);
)sql";

// The triggers that keep the word index in step with the rows (see SuspendWordIndex).
const char kWordTriggers[] = R"sql(
CREATE TRIGGER IF NOT EXISTS calls_text_add AFTER INSERT ON calls WHEN new.comment <> '' BEGIN
  INSERT INTO calls_text(rowid, comment) VALUES (new.id, new.comment);
END;
CREATE TRIGGER IF NOT EXISTS calls_text_drop AFTER DELETE ON calls WHEN old.comment <> '' BEGIN
  INSERT INTO calls_text(calls_text, rowid, comment) VALUES ('delete', old.id, old.comment);
END;
CREATE TRIGGER IF NOT EXISTS calls_text_change AFTER UPDATE OF comment ON calls BEGIN
  INSERT INTO calls_text(calls_text, rowid, comment) SELECT 'delete', old.id, old.comment WHERE old.comment <> '';
  INSERT INTO calls_text(rowid, comment) SELECT new.id, new.comment WHERE new.comment <> '';
END;
)sql";
const char kNoWordTriggers[] = "DROP TRIGGER IF EXISTS calls_text_add; DROP TRIGGER IF EXISTS calls_text_drop; "
                               "DROP TRIGGER IF EXISTS calls_text_change;";

// Extended codes carry the primary one in their low byte: 267, a damaged virtual table, gives 267
// & 255 = 11, SQLITE_CORRUPT. A lock or a full disk is no damage, so the file is kept then.
bool isDamage(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

QString text(sqlite3_stmt* s, int col)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, col)), sqlite3_column_bytes(s, col));
}

} // namespace

// Prepared statements of fixed text, kept for the life of the connection.
struct TCallStore::TStatements {
    // Keyed by the address of the text, not its content: use is given string literals and file
    // constants, whose addresses stay valid. A text built at run time must go through useOnce, as
    // a reused address would fetch the wrong statement here.
    std::unordered_map<const char*, sqlite3_stmt*> cache;
    ~TStatements()
    {
        for (auto& [sql, s] : cache)
            sqlite3_finalize(s);
    }
};

// One use of a statement: binds in order, steps, and resets at the end of the scope.
class TCallStore::TUse {
public:
    TUse(TCallStore& store, sqlite3_stmt* s, bool owned = false)
        : store_(store)
        , s_(s)
        , owned_(owned)
    {
    }
    ~TUse()
    {
        // A cached statement is reset, which ends its read and frees it for the next use. While
        // one TUse of a text lives, a second one of the same text would share its position and
        // bindings; that is why many uses below stand in blocks of their own.
        if (owned_) {
            sqlite3_finalize(s_);
        } else {
            sqlite3_reset(s_);
            sqlite3_clear_bindings(s_);
        }
    }
    TUse(const TUse&) = delete;
    TUse& operator=(const TUse&) = delete;

    TUse& bind(qint64 v)
    {
        sqlite3_bind_int64(s_, ++n_, v);
        return *this;
    }
    TUse& bind(const QString& v)
    {
        const QByteArray utf8 = v.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 ends with this call.
        sqlite3_bind_text(s_, ++n_, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    TUse& bind(const TSqlValue& v)
    {
        if (const qint64* i = std::get_if<qint64>(&v))
            return bind(*i);
        return bind(std::get<QString>(v));
    }
    // True while there is a row. With cut: false and *cut set when a work budget stopped the statement.
    bool step(bool* cut = nullptr)
    {
        const int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW)
            return true;
        if (cut && rc == SQLITE_INTERRUPT && *cut)
            return false;
        if (rc != SQLITE_DONE)
            store_.fail(QString::fromUtf8(sqlite3_sql(s_)).simplified().left(60), rc);
        return false;
    }
    // Runs an insert; false when its key is taken already (nothing changed).
    bool insertUnlessTaken()
    {
        const int rc = sqlite3_step(s_);
        if (rc == SQLITE_DONE)
            return true;
        // This extended code arrives only because Open turns extended codes on. Other constraints,
        // such as a record number stored twice for the archive, still fail.
        if (rc == SQLITE_CONSTRAINT_PRIMARYKEY)
            return false;
        store_.fail(QString::fromUtf8(sqlite3_sql(s_)).simplified().left(60), rc);
    }
    void run()
    {
        while (step()) {
        }
    }
    qint64 integer(int col) const { return sqlite3_column_int64(s_, col); }
    QString str(int col) const { return text(s_, col); }
    bool isNull(int col) const { return sqlite3_column_type(s_, col) == SQLITE_NULL; }

private:
    TCallStore& store_;
    sqlite3_stmt* s_;
    bool owned_;
    int n_ = 0;
};

namespace {

// How many of SQLite's steps a statement may take (0: no bound) while this lives; cut once they ran out and
// the statement was stopped.
class TWorkBudget {
public:
    static constexpr int kStepsPerCheck = 1000;

    TWorkBudget(sqlite3* db, int steps)
        : db_(db)
        , checks_(steps / kStepsPerCheck)
    {
        if (steps > 0)
            sqlite3_progress_handler(db_, kStepsPerCheck, &TWorkBudget::check, this);
    }
    ~TWorkBudget() { sqlite3_progress_handler(db_, 0, nullptr, nullptr); }
    TWorkBudget(const TWorkBudget&) = delete;
    TWorkBudget& operator=(const TWorkBudget&) = delete;

    bool cut = false;

private:
    sqlite3* db_;
    int checks_;

    static int check(void* self)
    {
        auto* b = static_cast<TWorkBudget*>(self);
        // Runs about once per 1000 steps. With a budget of 5000, checks_ starts at 5; five calls
        // bring it to 0 and the sixth to -1, so the statement stops after about 6000 steps.
        // Returning nonzero makes sqlite3_step give SQLITE_INTERRUPT.
        b->cut = --b->checks_ < 0;
        return b->cut ? 1 : 0;
    }
};

// A read transaction for the life of this object, unless the connection is inside a transaction already.
class TReadSnapshot {
public:
    // Autocommit is off inside a transaction, where a second BEGIN would fail. db_ stays null
    // then, and also when BEGIN fails, so the destructor commits only what was begun here.
    explicit TReadSnapshot(sqlite3* db)
        : db_(sqlite3_get_autocommit(db) != 0 && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK
                  ? db
                  : nullptr)
    {
    }
    ~TReadSnapshot()
    {
        if (db_)
            sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }
    TReadSnapshot(const TReadSnapshot&) = delete;
    TReadSnapshot& operator=(const TReadSnapshot&) = delete;

private:
    sqlite3* db_;
};

} // namespace

TCallStore::TCallStore() = default;

TCallStore::~TCallStore()
{
    Close();
}

void TCallStore::fail(const QString& what, int rc)
{
    // sqlite3_errmsg speaks of the connection's latest failure, so it is used only when its code
    // matches rc; otherwise the general text for rc is given.
    const QString reason = QString::fromUtf8(db_ && (sqlite3_errcode(db_) & 0xff) == (rc & 0xff) ? sqlite3_errmsg(db_)
                                                                                                 : sqlite3_errstr(rc));
    throw ECallIndexError(QStringLiteral("call index \"%1\": %2: %3").arg(path_, what, reason), isDamage(rc));
}

void TCallStore::exec(const char* sql)
{
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(QString::fromUtf8(sql).simplified().left(60), rc);
}

TCallStore::TUse TCallStore::use(const char* sql)
{
    const auto it = st_->cache.find(sql);
    if (it != st_->cache.end())
        return TUse(*this, it->second);
    sqlite3_stmt* s = nullptr;
    const int rc = sqlite3_prepare_v2(db_, sql, -1, &s, nullptr);
    if (rc != SQLITE_OK)
        fail(QString::fromUtf8(sql).simplified().left(60), rc);
    st_->cache.emplace(sql, s);
    return TUse(*this, s);
}

TCallStore::TUse TCallStore::useOnce(const QString& sql)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* s = nullptr;
    const int rc = sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &s, nullptr);
    if (rc != SQLITE_OK)
        fail(sql.simplified().left(60), rc);
    return TUse(*this, s, true);
}

bool TCallStore::RemoveFiles(const QString& path)
{
    bool ok = true;
    // A log left beside a removed file could be replayed into a new one of the same name, so the
    // side files go too. A dangling link does not count as a file, hence the second test. The
    // removal stands first in its condition, so each file is tried even after one failed.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const QString f = path + QLatin1String(suffix);
        if (QFileInfo(f).isFile() || QFileInfo(f).isSymLink())
            ok = QFile::remove(f) && ok;
    }
    return ok;
}

void TCallStore::Open(const QString& path, bool readOnly)
{
    Close();
    path_ = path;
    const QFileInfo info(path);
    if (info.exists() && (!info.isFile() || info.isSymLink()))
        throw ECallIndexError(QStringLiteral("call index \"%1\": not a regular file").arg(path), false);
    // Without SQLite's own mutex a connection belongs to one thread at a time; a search from
    // another thread opens its own store.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
        | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString reason = QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        sqlite3_close(db_);
        db_ = nullptr;
        throw ECallIndexError(QStringLiteral("call index \"%1\": %2").arg(path, reason), isDamage(rc));
    }
    st_ = std::make_unique<TStatements>();
    try {
        sqlite3_extended_result_codes(db_, 1);
        SetBusyWait(5000);
        checkSchema();
        if (!readOnly) {
            exec("PRAGMA journal_mode=WAL");
            exec("PRAGMA synchronous=NORMAL");
            exec("PRAGMA cache_size=-32768"); // 32 MB: the number index takes rows in no order
            exec(kNumberIndex); // (again after a build that was cut short)
            // The mark stays behind when a build ended between SuspendWordIndex and
            // ResumeWordIndex. Rows added in between are not in the word index, so it is made
            // again from calls.
            if (single("SELECT count(*) FROM meta WHERE key = 'words' AND value = 'stale'") > 0)
                ResumeWordIndex();
        }
    } catch (...) {
        Close();
        throw;
    }
}

void TCallStore::Close()
{
    // The statements go first: sqlite3_close refuses to close a connection that still has
    // unfinalized ones.
    st_.reset();
    if (db_)
        sqlite3_close(db_);
    db_ = nullptr;
    sources_.clear();
    sourcesRead_ = false;
}

void TCallStore::SetBusyWait(int ms)
{
    if (db_)
        sqlite3_busy_timeout(db_, ms);
}

void TCallStore::checkSchema()
{
    const qint64 appId = single("PRAGMA application_id");
    const qint64 layout = single("PRAGMA user_version");
    const qint64 objects = single("SELECT count(*) FROM sqlite_schema");
    // All three are zero in a file just created. A read-only connection cannot fill it and reports
    // damage, which TCallIndexReader turns into Rebuilding.
    if (appId == 0 && layout == 0 && objects == 0) {
        if (sqlite3_db_readonly(db_, "main") == 1)
            throw ECallIndexError(QStringLiteral("call index \"%1\": empty").arg(path_), true);
        createSchema();
        return;
    }
    if (appId != kApplicationId)
        throw ECallIndexError(QStringLiteral("call index \"%1\": not a call index").arg(path_), true);
    if (layout != kLayout)
        throw ECallIndexError(
            QStringLiteral("call index \"%1\": layout %2, not %3").arg(path_).arg(layout).arg(kLayout), true);
    // A file cut short shows in its size before any page is read (with no write-ahead log to hold the rest).
    const qint64 pages = single("PRAGMA page_count");
    const qint64 pageSize = single("PRAGMA page_size");
    // For example, 100 pages of 4096 bytes need 409600 bytes; a smaller file has lost its end. A
    // missing log also counts as size 0.
    if (QFileInfo(path_ + QStringLiteral("-wal")).size() == 0 && QFileInfo(path_).size() < pages * pageSize)
        throw ECallIndexError(QStringLiteral("call index \"%1\": shorter than its pages").arg(path_), true);
}

void TCallStore::createSchema()
{
    // The two header numbers are written in the same transaction as the tables, so a stop halfway
    // leaves an empty file, not one that checkSchema would take for foreign.
    exec("BEGIN IMMEDIATE");
    try {
        exec(kSchema);
        exec(kWordTriggers);
        exec(("PRAGMA application_id=" + QByteArray::number(kApplicationId)).constData());
        exec(("PRAGMA user_version=" + QByteArray::number(kLayout)).constData());
        exec("COMMIT");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

bool TCallStore::Complete()
{
    TUse s = use("SELECT value FROM meta WHERE key = 'complete'");
    return s.step() && s.str(0) == QLatin1String("1");
}

void TCallStore::SetComplete(bool complete)
{
    use("INSERT OR REPLACE INTO meta(key, value) VALUES ('complete', ?)")
        .bind(complete ? QStringLiteral("1") : QStringLiteral("0"))
        .run();
}

QMap<QString, TCallStore::TSourceInfo> TCallStore::Sources()
{
    if (!sourcesRead_) {
        sources_.clear();
        TUse s = use("SELECT id, kind, path, stamp, damaged FROM sources");
        while (s.step()) {
            TSourceInfo info;
            info.id = s.integer(0);
            info.kind = TCallSourceKind(std::clamp<qint64>(s.integer(1), 0, 2));
            info.stamp = s.str(3);
            info.damaged = s.integer(4) != 0;
            sources_.insert(s.str(2), info);
        }
        sourcesRead_ = true;
    }
    return sources_;
}

// A known path gives the kind stored with it, not the one passed in. An unknown path is added when
// create is set; otherwise the id is -1, which RemoveRow takes as nothing to do.
TCallStore::TSrc TCallStore::sourceOf(const TCallTable& table, bool create)
{
    Sources();
    const auto it = sources_.constFind(table.path);
    if (it != sources_.constEnd())
        return {it->id, qint64(it->kind)};
    if (!create)
        return {-1, qint64(table.kind)};
    use("INSERT INTO sources(kind, path) VALUES (?, ?)").bind(qint64(table.kind)).bind(table.path).run();
    TSourceInfo info;
    info.id = sqlite3_last_insert_rowid(db_);
    info.kind = table.kind;
    sources_.insert(table.path, info);
    return {info.id, qint64(table.kind)};
}

// An empty stamp differs from that of a table that is there, so a comparison of the two cannot
// take this source for unchanged.
void TCallStore::forgetStamp(qint64 source)
{
    use("UPDATE sources SET stamp = '' WHERE id = ? AND stamp <> ''").bind(source).run();
    for (auto it = sources_.begin(); it != sources_.end(); ++it)
        if (it->id == source)
            it->stamp.clear();
}

void TCallStore::Begin()
{
    // Takes the write lock at once, so a wait for another writer falls here and not in the middle
    // of a batch.
    exec("BEGIN IMMEDIATE");
}
void TCallStore::Commit()
{
    exec("COMMIT");
}
void TCallStore::Rollback()
{
    // SQLite may have ended the transaction itself after an error such as a full disk; a second
    // ROLLBACK would then fail.
    if (db_ && !sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    // What the cache held may have been undone with the transaction.
    sourcesRead_ = false;
}

// Gives the key the call belongs to, also when the row only waits in calls_dup, so the caller's lo
// and hi cover it should it be promoted later. Example: a table has calls of 60 and 75 seconds in
// one second and channel, which get the keys K and K+1. A copy of the second call from another
// kind of table differs in length at K, matches at K+1 and is stored with twin K+1.
qint64 TCallStore::insertRow(const TSrc& source, const TCallRow& row)
{
    const qint64 second = CallQueryText::StartSeconds(row.startTime);
    const qint64 len = std::max(0, row.lenSeconds);
    const QString telNo = row.telNo.trimmed();
    const QString comment = row.comment.trimmed();
    // The keys of a second and channel are tried in turn. A key taken by the same call from another kind of
    // table (same length) is a copy: the first kind in order is searched, the other waits in calls_dup.
    const qint64 first = CallQueryText::KeyOf(second, row.channel, 0);
    for (qint64 key = first; key < first + CallQueryText::kCallsPerChannelSecond; ++key) {
        {
            // (Not "OR IGNORE": the word index must never see a conflict policy.)
            TUse insert = use("INSERT INTO calls(id, src, recno, kind, len, telno, comment) VALUES (?,?,?,?,?,?,?)");
            insert.bind(key).bind(source.id).bind(qint64(row.recNo)).bind(source.kind).bind(len);
            if (insert.bind(telNo).bind(comment).insertUnlessTaken())
                return key;
        }
        qint64 otherKind = 0, otherLen = 0;
        {
            TUse s = use("SELECT kind, len FROM calls WHERE id = ?");
            s.bind(key);
            if (!s.step())
                continue;
            otherKind = s.integer(0);
            otherLen = s.integer(1);
        }
        // Within one kind of table equal lengths still mean two calls, so only a row of another
        // kind counts as a copy.
        if (otherLen != len || otherKind == source.kind)
            continue; // another call of that second
        if (source.kind < otherKind) {
            // This copy comes first: the one searched so far steps aside, and this one takes its key.
            use("INSERT INTO calls_dup(twin, src, recno, kind, len, telno, comment) "
                "SELECT id, src, recno, kind, len, telno, comment FROM calls WHERE id = ?")
                .bind(key)
                .run();
            use("UPDATE calls SET src = ?, recno = ?, kind = ?, telno = ?, comment = ? WHERE id = ?")
                .bind(source.id)
                .bind(qint64(row.recNo))
                .bind(source.kind)
                .bind(telNo)
                .bind(comment)
                .bind(key)
                .run();
        } else {
            use("INSERT INTO calls_dup(twin, src, recno, kind, len, telno, comment) VALUES (?,?,?,?,?,?,?)")
                .bind(key)
                .bind(source.id)
                .bind(qint64(row.recNo))
                .bind(source.kind)
                .bind(len)
                .bind(telNo)
                .bind(comment)
                .run();
        }
        return key;
    }
    // Not marked as damage: a new file would meet the same rows again.
    throw ECallIndexError(
        QStringLiteral("call index \"%1\": too many calls of channel %2 in one second").arg(path_).arg(row.channel),
        false);
}

// Needs the key to be free in calls, so removeKey deletes first. Among several copies the one of
// the lowest kind takes over: with kinds 1 and 2 waiting, 1 becomes the searched row and 2 goes on
// waiting under the same key.
void TCallStore::promote(qint64 key)
{
    qint64 copy = -1;
    {
        TUse s = use("SELECT id FROM calls_dup WHERE twin = ? ORDER BY kind LIMIT 1");
        s.bind(key);
        if (!s.step())
            return;
        copy = s.integer(0);
    }
    use("INSERT INTO calls(id, src, recno, kind, len, telno, comment) "
        "SELECT twin, src, recno, kind, len, telno, comment FROM calls_dup WHERE id = ?")
        .bind(copy)
        .run();
    use("DELETE FROM calls_dup WHERE id = ?").bind(copy).run();
}

// The rows of a day table or backup day lie within the keys the source has used; the archive's rows, which
// span every day, have an index of their own.
std::vector<std::pair<qint64, uint32_t>> TCallStore::searchedRows(const TSrc& source, qint64 recNo)
{
    // Collected into a list first, because the callers delete, promote or update rows while they
    // go through it.
    std::vector<std::pair<qint64, uint32_t>> out;
    const auto collect = [&](TUse& s) {
        while (s.step())
            out.emplace_back(s.integer(0), uint32_t(s.integer(1)));
    };
    if (source.kind == qint64(TCallSourceKind::Archive)) {
        // The literal kind = 2 repeats the condition of the partial index calls_archive, which is
        // what lets SQLite use it.
        TUse s = use(recNo < 0 ? "SELECT id, recno FROM calls WHERE kind = 2 AND src = ?1"
                               : "SELECT id, recno FROM calls WHERE kind = 2 AND src = ?1 AND recno = ?2");
        s.bind(source.id);
        if (recNo >= 0)
            s.bind(recNo);
        collect(s);
        return out;
    }
    // Keys of other sources can lie in the same range, so src is tested too. A NULL lo means that
    // no range was stored yet; an emptied table has 0 to -1, which matches nothing.
    qint64 lo = 0, hi = -1;
    {
        TUse s = use("SELECT lo, hi FROM sources WHERE id = ? AND lo IS NOT NULL");
        s.bind(source.id);
        if (!s.step())
            return out;
        lo = s.integer(0);
        hi = s.integer(1);
    }
    TUse s = use(recNo < 0 ? "SELECT id, recno FROM calls WHERE id >= ?1 AND id <= ?2 AND src = ?3"
                           : "SELECT id, recno FROM calls WHERE id >= ?1 AND id <= ?2 AND src = ?3 AND recno = ?4");
    s.bind(lo).bind(hi).bind(source.id);
    if (recNo >= 0)
        s.bind(recNo);
    collect(s);
    return out;
}

void TCallStore::removeKey(qint64 key)
{
    use("DELETE FROM calls WHERE id = ?").bind(key).run();
    promote(key);
}

void TCallStore::removeRow(const TSrc& source, uint32_t recNo)
{
    use("DELETE FROM calls_dup WHERE src = ? AND recno = ?").bind(source.id).bind(qint64(recNo)).run();
    for (const auto& [key, n] : searchedRows(source, recNo))
        removeKey(key);
}

void TCallStore::ReplaceTable(const TCallTable& table, const std::vector<TCallRow>& rows, const QString& stamp,
                              bool damaged)
{
    // A savepoint: alone it is a transaction of its own, inside SyncCallIndex's batch a part of it.
    exec("SAVEPOINT replace_table");
    try {
        const TSrc source = sourceOf(table, true);
        // The table's own waiting copies go before its searched rows, or removeKey could promote
        // an old row of this very table.
        use("DELETE FROM calls_dup WHERE src = ?").bind(source.id).run();
        for (const auto& [key, recNo] : searchedRows(source, -1))
            removeKey(key);
        qint64 lo = std::numeric_limits<qint64>::max(), hi = std::numeric_limits<qint64>::min();
        // In key order: the rows then fill the pages of the file instead of splitting them.
        std::vector<const TCallRow*> ordered;
        ordered.reserve(rows.size());
        for (const TCallRow& row : rows)
            ordered.push_back(&row);
        // Stable, so calls of the same second and channel keep their order in the table and try
        // for their running numbers in that order.
        std::stable_sort(ordered.begin(), ordered.end(), [](const TCallRow* a, const TCallRow* b) {
            return CallQueryText::KeyOf(CallQueryText::StartSeconds(a->startTime), a->channel, 0)
                < CallQueryText::KeyOf(CallQueryText::StartSeconds(b->startTime), b->channel, 0);
        });
        for (const TCallRow* row : ordered) {
            const qint64 key = insertRow(source, *row);
            lo = std::min(lo, key);
            hi = std::max(hi, key);
        }
        qint64 nextRec = 0;
        // For records 0, 1 and 5 this gives 6; AddRow then takes a record number from 6 on as new.
        for (const TCallRow& row : rows)
            nextRec = std::max(nextRec, qint64(row.recNo) + 1);
        TUse update =
            use("UPDATE sources SET kind = ?, stamp = ?, damaged = ?, lo = ?, hi = ?, nextrec = ? WHERE id = ?");
        update.bind(source.kind).bind(stamp).bind(qint64(damaged ? 1 : 0));
        // With no rows lo and hi still hold their starting extremes, so the empty range 0 to -1 is
        // stored instead.
        if (rows.empty())
            update.bind(qint64(0)).bind(qint64(-1));
        else
            update.bind(lo).bind(hi);
        update.bind(nextRec).bind(source.id).run();
        exec("RELEASE replace_table");
    } catch (...) {
        // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then closes it, so
        // that an enclosing batch can go on.
        sqlite3_exec(db_, "ROLLBACK TO replace_table; RELEASE replace_table", nullptr, nullptr, nullptr);
        sourcesRead_ = false;
        throw;
    }
    TSourceInfo& info = sources_[table.path];
    info.stamp = stamp;
    info.damaged = damaged;
    info.kind = table.kind;
}

void TCallStore::RemoveTable(const QString& path)
{
    // Replacing by no rows first promotes the copies of other tables that waited behind this
    // table's rows. Deleting the source alone would leave its rows behind with an id that names no
    // table.
    ReplaceTable(TCallTable{Sources().value(path).kind, path}, {}, QString());
    const qint64 source = sources_.value(path).id;
    use("DELETE FROM sources WHERE id = ?").bind(source).run();
    sources_.remove(path);
}

void TCallStore::Clear()
{
    Begin();
    try {
        // The word index is emptied at once instead of hearing of every row.
        exec(kNoWordTriggers);
        // In one transaction with complete set to 0, so a stop halfway cannot leave an emptied
        // file that counts as complete.
        exec("DELETE FROM calls; DELETE FROM calls_dup; DELETE FROM sources;"
             "INSERT INTO calls_text(calls_text) VALUES ('delete-all');"
             "INSERT OR REPLACE INTO meta(key, value) VALUES ('complete', '0')");
        exec(kWordTriggers);
        Commit();
    } catch (...) {
        Rollback();
        throw;
    }
    sources_.clear();
    sourcesRead_ = true;
}

// Without the triggers rows go in without their words, which suits a build of many tables. The
// mark is stored together with the drop, so the next Open sees an unfinished build. This starts
// its own transaction and so must not be called inside one; the same holds for ResumeWordIndex.
void TCallStore::SuspendWordIndex()
{
    Begin();
    try {
        exec(kNoWordTriggers);
        exec("INSERT OR REPLACE INTO meta(key, value) VALUES ('words', 'stale')");
        Commit();
    } catch (...) {
        Rollback();
        throw;
    }
}

void TCallStore::ResumeWordIndex()
{
    Begin();
    try {
        // Reads the comments from calls again. The triggers come back in the same transaction, so
        // no row can slip in between without its words.
        exec("INSERT INTO calls_text(calls_text) VALUES ('rebuild')");
        exec(kWordTriggers);
        exec("DELETE FROM meta WHERE key = 'words'");
        Commit();
    } catch (...) {
        Rollback();
        throw;
    }
}

void TCallStore::AddRow(const TCallTable& table, const TCallRow& row)
{
    const TSrc source = sourceOf(table, true);
    // A record number past every one the table had is new (the pack thread's rows): nothing to take out first.
    qint64 nextRec = 0;
    {
        TUse s = use("SELECT nextrec FROM sources WHERE id = ?");
        s.bind(source.id);
        if (s.step())
            nextRec = s.integer(0);
    }
    // With nextrec 10, record 10 goes straight in, while record 4 is taken out first, so adding a
    // row twice leaves one entry.
    if (qint64(row.recNo) < nextRec)
        removeRow(source, row.recNo);
    const qint64 key = insertRow(source, row);
    // lo and hi only widen here, and coalesce covers the NULL of a new source. The stamp is
    // cleared, as the table has changed since it was taken.
    use("UPDATE sources SET lo = min(coalesce(lo, ?1), ?1), hi = max(coalesce(hi, ?1), ?1), nextrec = max(nextrec, "
        "?2), "
        "stamp = '' WHERE id = ?3")
        .bind(key)
        .bind(qint64(row.recNo) + 1)
        .bind(source.id)
        .run();
    if (auto it = sources_.find(table.path); it != sources_.end())
        it->stamp.clear();
}

void TCallStore::SuspendNumberIndex()
{
    exec("DROP INDEX IF EXISTS calls_telno");
}

void TCallStore::ResumeNumberIndex()
{
    exec(kNumberIndex);
}

void TCallStore::UpdateRow(const TCallTable& table, const TCallRow& row)
{
    const TSrc source = sourceOf(table, true);
    const qint64 len = std::max(0, row.lenSeconds);
    // The key holds five bits of the channel from bit 15 up: channel 33 is compared as 33 & 31 =
    // 1.
    const qint64 channel = row.channel & 31;
    // Only the texts change in place; a row whose channel or length changed is taken out and put in again.
    bool changed = false;
    for (const auto& [key, n] : searchedRows(source, row.recNo)) {
        use("UPDATE calls SET telno = ?, comment = ? WHERE id = ? AND len = ? AND (id >> 15) & 31 = ?")
            .bind(row.telNo.trimmed())
            .bind(row.comment.trimmed())
            .bind(key)
            .bind(len)
            .bind(channel)
            .run();
        // sqlite3_changes does not count what the triggers do, so it is above 0 only when the row
        // itself matched.
        changed = changed || sqlite3_changes(db_) > 0;
    }
    if (!changed) {
        use("UPDATE calls_dup SET telno = ?, comment = ? WHERE src = ? AND recno = ? AND len = ? AND (twin >> 15) & 31 "
            "= ?")
            .bind(row.telNo.trimmed())
            .bind(row.comment.trimmed())
            .bind(source.id)
            .bind(qint64(row.recNo))
            .bind(len)
            .bind(channel)
            .run();
        changed = sqlite3_changes(db_) > 0;
    }
    if (!changed) {
        AddRow(table, row);
        return;
    }
    forgetStamp(source.id);
}

void TCallStore::RemoveRow(const TCallTable& table, uint32_t recNo)
{
    const TSrc source = sourceOf(table, false);
    if (source.id < 0)
        return;
    removeRow(source, recNo);
    forgetStamp(source.id);
}

TCallResult TCallStore::Query(const TCallQuery& query)
{
    TCallResult result;
    const TCallSql sql = CallQueryText::Statements(query);
    if (sql.matchesNothing) {
        result.total = query.withTotal ? 0 : -1;
        return result;
    }
    // The count, the look at the index of the numbers and the page see one state of the file, also while another
    // process writes it (a build of many tables drops that index until its end).
    const TReadSnapshot snapshot(db_);
    if (query.withTotal) {
        TUse s = useOnce(sql.count);
        for (const TSqlValue& v : sql.countValues)
            s.bind(v);
        if (s.step())
            result.total = s.integer(0);
    }
    if (query.limit <= 0)
        return result;
    QMap<qint64, TCallTable> tables;
    const QMap<QString, TSourceInfo> known = Sources();
    for (auto it = known.cbegin(); it != known.cend(); ++it)
        tables.insert(it->id, TCallTable{it->kind, it.key()});
    // The page by a statement; false when it ran out of workBudget (a number of SQLite's steps; 0: none).
    const auto readPage = [&](const QString& text, int workBudget) {
        TUse s = useOnce(text);
        for (const TSqlValue& v : sql.pageValues)
            s.bind(v);
        // Limit and offset follow the page values, so page and numberPage must take the same
        // parameters in the same order.
        s.bind(qint64(query.limit)).bind(qint64(std::max(0, query.offset)));
        TWorkBudget budget(db_, workBudget);
        while (s.step(&budget.cut)) {
            TCallHit hit;
            hit.table = tables.value(s.integer(1));
            hit.row.recNo = uint32_t(s.integer(2));
            // Start times are in days: second 129600 gives 1.5.
            hit.row.startTime = double(CallQueryText::SecondOfKey(s.integer(0))) / 86400.0;
            hit.row.channel = int(s.integer(3));
            hit.row.lenSeconds = int(s.integer(4));
            hit.row.telNo = s.str(5);
            hit.row.comment = s.str(6);
            result.hits.push_back(std::move(hit));
        }
        // Rows read before the stop are dropped, since the other statement fills the page from its
        // start.
        if (budget.cut)
            result.hits.clear();
        return !budget.cut;
    };
    if (sql.numberPage.isEmpty() || !hasNumberIndex()) {
        readPage(sql.page, 0);
        return result;
    }
    // A prefix of few rows: through the index of the numbers (its entries, then the rows of the page). One of
    // many rows: in key order, where they come often enough to fill a page soon; only when they lie far off
    // (a number that called in one month of the years) does the key order stop after a bound and leave the
    // page to the index of the numbers after all.
    qint64 prefixRows = 0;
    {
        TUse probe = useOnce(sql.numberProbe);
        for (const TSqlValue& v : sql.numberProbeValues)
            probe.bind(v);
        probe.bind(numberProbeRows_);
        if (probe.step())
            prefixRows = probe.integer(0);
    }
    // With numberProbeRows_ at 1000, a probe result of 999 goes straight to the index of the
    // numbers, while 1000 tries the key order first and falls through when keyOrderWork_ runs out.
    if (prefixRows >= numberProbeRows_ && readPage(sql.page, keyOrderWork_))
        return result;
    readPage(sql.numberPage, 0);
    return result;
}

void TCallStore::SetNumberPlanBounds(qint64 probeRows, int keyOrderWork)
{
    // A keyOrderWork of 0 takes the bound away, so the key order then reads its page to the end.
    numberProbeRows_ = probeRows;
    keyOrderWork_ = keyOrderWork;
}

bool TCallStore::hasNumberIndex()
{
    return single("SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name = 'calls_telno'") > 0;
}

qint64 TCallStore::single(const char* sql)
{
    TUse s = use(sql);
    return s.step() ? s.integer(0) : 0;
}

qint64 TCallStore::CallCount()
{
    return single("SELECT count(*) FROM calls");
}
qint64 TCallStore::CopyCount()
{
    return single("SELECT count(*) FROM calls_dup");
}

QString TCallStore::IntegrityProblem()
{
    {
        TUse s = use("PRAGMA integrity_check");
        if (s.step() && s.str(0) != QLatin1String("ok"))
            return s.str(0);
    }
    try {
        // The rank of 1 makes FTS5 compare its words with the comments in calls as well; a
        // mismatch arrives as an error and is returned as text.
        exec("INSERT INTO calls_text(calls_text, rank) VALUES ('integrity-check', 1)");
    } catch (const ECallIndexError& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}
