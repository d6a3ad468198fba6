#pragma once
// The filter of a table cursor: its parsed conditions and the filtered list, the records of the record map
// that pass, in record map order (ascending record number and record id).

#include "db/TFilterQuery.h"
#include "db/TUnit.h"

#include <QString>
#include <QStringList>
#include <vector>

class TPVXDataSource;
class TPVXTable;

class TFilter {
public:
    explicit TFilter(TPVXTable* table)
        : table_(table)
    {
    }

    // Stores and parses the text (only while the cursor's Filtered switch is on), then rebuilds the list.
    void SetText(const QString& text);
    const QString& Text() const { return text_; }
    const std::vector<TFilterQuery>& Conditions() const { return conditions_; }
    // Messages of the pieces whose values did not convert, from the last parse.
    const QStringList& Errors() const { return errors_; }

    bool Accepts(uint32_t recNo);
    // The same for an image already read (the scans read records in blocks).
    bool AcceptsImage(const uint8_t* image);
    void Rebuild();
    // Inserts the record map entry at mapPos when it passes; its position in the list, or -1.
    int AddIfAccepted(int mapPos);
    void RemoveId(int32_t recId);
    // Drops the entries whose record numbers are in the sorted list.
    void RemoveRecNos(const std::vector<uint32_t>& sorted);
    bool ContainsId(int32_t recId) const { return FindId(recId) >= 0; }
    int FindId(int32_t recId) const;
    int PositionOfId(int32_t recId) const;
    int32_t IdOfPosition(int pos) const;
    uint32_t RecNoOfPosition(int pos) const;
    int Count() const { return int(list_.size()); }
    const TMapList& List() const { return list_; }
    void Clear() { list_.clear(); }

private:
    TPVXTable* table_;
    QString text_;
    std::vector<TFilterQuery> conditions_;
    QStringList errors_;
    TMapList list_;

    bool rebuildFromColumns(const TPVXDataSource& ds);
};
