#pragma once
// The call index file: a SQLite database of one row per call, with a word index (FTS5) over the comments and
// an index of the telephone numbers. Rows are keyed by start time (see
// CallQueryText), so every search comes back in time order without sorting.
//
// A call that stands in several tables (a day of the main database that was backed up, a row sent to the
// archive) is searched once: one copy is in "calls", the others wait in "calls_dup" and take its place when it
// goes (a copy is a row of another kind of table with the same channel, start second and length). The copy of
// the main database comes first, then a backup day, then the archive.
//
// Each table the index has read is listed with its stamp (sizes, times and inodes of the table and its map):
// a table whose stamp no longer matches is read again. The index is derived data: a file that is not ours,
// damaged or of another layout is thrown away and built again from the tables.
//
// Threads: one object per thread. Several processes may open the same file (WAL); writers take turns.

#include "search/CallQueryText.h"
#include "search/CallRecords.h"

#include <QMap>
#include <QString>

#include <memory>
#include <stdexcept>

struct sqlite3;

// A failure of the index file; damaged() when the file is not usable as it is and has to be built anew.
class ECallIndexError : public std::runtime_error {
public:
    ECallIndexError(const QString& message, bool damaged)
        : std::runtime_error(message.toStdString())
        , damaged_(damaged)
    {
    }
    bool damaged() const { return damaged_; }

private:
    bool damaged_;
};

class TCallStore {
public:
    struct TSourceInfo {
        qint64 id = 0;
        TCallSourceKind kind = TCallSourceKind::Main;
        QString stamp; // "" while unknown: read the table again
        bool damaged = false;
    };

    TCallStore();
    ~TCallStore();
    TCallStore(const TCallStore&) = delete;
    TCallStore& operator=(const TCallStore&) = delete;

    // Opens the file, creating it when it is missing (unless readOnly). ECallIndexError, damaged() when the file
    // is not an index of this layout or SQLite finds it broken.
    void Open(const QString& path, bool readOnly = false);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    QString Path() const { return path_; }
    // How long a statement waits for another process's write to end (milliseconds).
    void SetBusyWait(int ms);

    // Removes an index file and its companions (WAL, shared memory); true when nothing is left.
    static bool RemoveFiles(const QString& path);

    // Whether every table was read once since the file was made (a rebuild cut short leaves it false).
    bool Complete();
    void SetComplete(bool complete);

    QMap<QString, TSourceInfo> Sources();
    // Replaces every row of a table by rows and records its stamp (damaged: the table does not read; its rows
    // are gone until it changes). One transaction.
    void ReplaceTable(const TCallTable& table, const std::vector<TCallRow>& rows, const QString& stamp,
                      bool damaged = false);
    void RemoveTable(const QString& path);
    // A build that reads many tables drops the index of the numbers and makes it again at the end (one sort
    // instead of a write of most of its pages with every batch); Open makes it when a cut build left it out.
    void SuspendNumberIndex();
    void ResumeNumberIndex();
    // A build into an empty index leaves the word index alone and makes it from all rows at the end; the
    // file says so meanwhile, and Open finishes the word index when a cut build left it behind.
    void SuspendWordIndex();
    void ResumeWordIndex();
    // Every row and table gone, the index not complete (one transaction).
    void Clear();
    // Row changes; a table's stamp is forgotten with them (its next check reads it again).
    void AddRow(const TCallTable& table, const TCallRow& row);
    void UpdateRow(const TCallTable& table, const TCallRow& row);
    void RemoveRow(const TCallTable& table, uint32_t recNo);
    // Groups the row changes in one transaction.
    void Begin();
    void Commit();
    void Rollback();

    TCallResult Query(const TCallQuery& query);
    // The steps of SQLite a page of a number prefix of many rows may take in key order (about six a row: some
    // 160,000 rows, 10 ms) before the index of the numbers takes over.
    static constexpr int kKeyOrderWork = 1000000;
    // The bounds of the two ways to a number prefix's page (see TCallSql::numberPage): up to probeRows entries
    // the index of the numbers, and keyOrderWork steps for the key order. Tests set small ones to take each
    // way on few rows.
    void SetNumberPlanBounds(qint64 probeRows, int keyOrderWork);
    // Rows searched (calls) and copies set aside (calls_dup).
    qint64 CallCount();
    qint64 CopyCount();
    // SQLite's integrity check and the word index's own; "" when both hold.
    QString IntegrityProblem();

    struct TStatements;
    class TUse;

private:
    sqlite3* db_ = nullptr;
    QString path_;
    std::unique_ptr<TStatements> st_;
    QMap<QString, TSourceInfo> sources_;
    bool sourcesRead_ = false;
    qint64 numberProbeRows_ = CallQueryText::kNumberProbeRows;
    int keyOrderWork_ = kKeyOrderWork;

    void exec(const char* sql);
    void createSchema();
    void checkSchema();
    [[noreturn]] void fail(const QString& what, int rc);
    TUse use(const char* sql);
    TUse useOnce(const QString& sql);
    // The first column of the first row of a statement without values (0 when there is none).
    qint64 single(const char* sql);
    // Whether the index of the numbers is there (a build of many tables drops it until its end).
    bool hasNumberIndex();
    struct TSrc {
        qint64 id = -1;
        qint64 kind = 0;
    };
    TSrc sourceOf(const TCallTable& table, bool create);
    // Puts a row in (searched, or as a copy); returns the key it took or stands behind.
    qint64 insertRow(const TSrc& source, const TCallRow& row);
    // Keys and record numbers of the source's searched rows (one record number, or all for recNo < 0).
    std::vector<std::pair<qint64, uint32_t>> searchedRows(const TSrc& source, qint64 recNo);
    void removeKey(qint64 key);
    void removeRow(const TSrc& source, uint32_t recNo);
    void forgetStamp(qint64 source);
    void promote(qint64 key);
};
