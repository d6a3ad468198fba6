#pragma once
// The call index of another recorder's folders, searched without keeping it in step (client mode browses a
// server's databases: the server's own recorder keeps its index). Row changes are left to that recorder.

#include "search/ICallIndex.h"

#include <QString>

class TCallIndexReader : public ICallIndex {
public:
    // indexPath: the index file (TCallFolders::IndexPath of the folders browsed), given anew for each search.
    explicit TCallIndexReader(std::function<QString()> indexPath)
        : indexPath_(std::move(indexPath))
    {
    }

    void Add(const TCallTable&, const TCallRow&) override {}
    void Update(const TCallTable&, const TCallRow&) override {}
    void Remove(const TCallTable&, uint32_t) override {}
    void TableChanged(const TCallTable&) override {}
    TCallResult Query(const TCallQuery& query) override;

private:
    std::function<QString()> indexPath_;
};
