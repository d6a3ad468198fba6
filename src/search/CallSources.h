#pragma once
// The tables the call index reads: the day tables of the main database ("mm.dd.yy.cds"), the day tables of the
// backup days (backup root + "mm.dd.yy/" + the day table) and the archive's table; their stamps; their rows.

#include "search/CallRecords.h"

#include <QString>

#include <vector>

class TPVXDataSource;

struct TCallFolders {
    QString database; // main database folder, ending with '/'
    QString backup; // backup root ("" when there is none)
    QString archive; // archive folder ("" when there is none)
    // The index file: "SvCalls.idx" in the main database folder.
    QString IndexPath() const;
};

namespace CallSources {

// Every table of the folders that exists now.
std::vector<TCallTable> List(const TCallFolders& folders);

// The kind of a table path within the folders (Main for a path elsewhere).
TCallSourceKind KindOf(const TCallFolders& folders, const QString& tablePath);

// The day a day table or backup day is named for ("mm.dd.yy", years 2000-2099); invalid for any other file.
QDate DayOfTable(const QString& tablePath);

// Sizes, modification times and inodes of the table file and its record map: changes whenever either is
// written or replaced. "" when the table file is not there.
QString Stamp(const QString& tablePath);

// The live rows of a table. False with the reason when the table does not open or read.
bool ReadRows(const QString& tablePath, std::vector<TCallRow>& rows, QString* error);
// One row of an open table as it is stored now (under the table's lock). False with the reason when it does
// not read.
bool ReadRow(TPVXDataSource& ds, uint32_t recNo, TCallRow& row, QString* error = nullptr);

} // namespace CallSources
