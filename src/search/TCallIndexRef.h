#pragma once
// A call index lent to a part of the program that changes tables (backup, archive, revision): the program
// sets it while the index runs and clears it before the index ends. The part tells it of each table it
// changed, so a search finds the change at once instead of at the index's next pass over the stamps. With
// none set nothing is told (the stamps still find the change).
//
// Threads: Set on the user-interface thread; TableChanged from any thread (a worker's).

#include "search/ICallIndex.h"

#include <QDir>

#include <atomic>

class TCallIndexRef {
public:
    void Set(ICallIndex* index) { index_ = index; }
    ICallIndex* Get() const { return index_; }
    // The table tableName ("mm.dd.yy.cds", "SvArc.cds") of the folder is read again; kind: where it lies.
    void TableChanged(TCallSourceKind kind, const QString& folder, const QString& tableName) const
    {
        if (ICallIndex* index = index_)
            index->TableChanged({kind, QDir::cleanPath(folder) + QLatin1Char('/') + tableName});
    }

private:
    std::atomic<ICallIndex*> index_{nullptr};
};
