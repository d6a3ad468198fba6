#pragma once
// What the call index holds: the tables it reads (the main database's day tables, the backup days and the
// archive table) and one row per live call, named by its table and record number so that a hit opens it.

#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

// Where a table lies. A call found in several tables (a day still in the main database and also backed up,
// a row also sent to the archive) is listed once, from the first kind in this order.
enum class TCallSourceKind { Main = 0, Backup = 1, Archive = 2 };

struct TCallTable {
    TCallSourceKind kind = TCallSourceKind::Main;
    QString path; // the ".cds" file
    bool operator==(const TCallTable&) const = default;
};

struct TCallRow {
    uint32_t recNo = 0;
    int channel = 0;
    double startTime = 0; // OLE date (local time)
    int lenSeconds = 0;
    QString comment;
    QString telNo;
};

struct TCallHit {
    TCallTable table;
    TCallRow row;
};

// What a search asks for. Every field left at its default takes no part.
struct TCallQuery {
    enum class TextMode { AllWords, Prefix, Phrase };
    enum class Presence { Any, Has, Lacks };

    double from = 0; // OLE date-time, inclusive; 0: no lower bound
    double to = 0; // OLE date-time, exclusive; 0: no upper bound
    QList<int> channels;
    int minLenSeconds = -1;
    int maxLenSeconds = -1;
    QString telNo;
    bool telNoPrefix = false;
    QString text;
    TextMode textMode = TextMode::AllWords;
    Presence comment = Presence::Any;
    Presence number = Presence::Any;
    bool descending = false;
    int limit = 100;
    int offset = 0;
    bool withTotal = true;
};

struct TCallResult {
    enum class State { Ready, Rebuilding, Failed };
    State state = State::Ready;
    QString error; // Failed: why
    std::vector<TCallHit> hits;
    qint64 total = -1; // every match, not only the page; -1 when not asked for
};
