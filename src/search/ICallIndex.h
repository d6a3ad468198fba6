#pragma once
// The call index as the recorder, the windows and the command-line tool see it: rows are added, updated and
// removed as the tables change, and searched across every table at once. The embedded implementation keeps a
// SQLite file beside the database (TCallIndexer); a central server can offer the same calls later.
//
// Add, Update, Remove and TableChanged never wait for the index: they are taken in order and applied later,
// so the pack thread can call them right after it flushed a row. Query may be called from any thread.

#include "search/CallRecords.h"

class ICallIndex {
public:
    virtual ~ICallIndex() = default;

    // A row appended to a table (after the table was flushed).
    virtual void Add(const TCallTable& table, const TCallRow& row) = 0;
    // The row's fields changed (comment, telephone number).
    virtual void Update(const TCallTable& table, const TCallRow& row) = 0;
    virtual void Remove(const TCallTable& table, uint32_t recNo) = 0;
    // The table changed in more than single rows (revision, a copy put back, a new backup day, another
    // program's edits): it is read again.
    virtual void TableChanged(const TCallTable& table) = 0;

    virtual TCallResult Query(const TCallQuery& query) = 0;
};
