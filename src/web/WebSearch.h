#pragma once
// GET /api/search: the cross-day call index of the recorder's folders, brought in step first as `sorvactl search`
// does (one process at a time rebuilds an index that is not complete; the others answer "being rebuilt"). The
// same folders as the recorder's (database, backup, archive), so the index keeps every source's rows.
//
// Threads: any; each search uses a store of its own.

#include "search/CallRecords.h"
#include "search/CallSources.h"

#include <QHash>
#include <QString>

namespace WebSearch {

// The query of the request's parameters: from, to (yyyy-mm-dd, to inclusive), channel, text, telno, comment
// (has/lacks), desc=1, limit (1-200), offset. False with *error for a parameter that is not that.
bool ParseQuery(const QHash<QString, QString>& params, TCallQuery* query, QString* error);

// Runs the query; Failed or Rebuilding with the reason in the result when the index cannot answer now.
TCallResult Search(const TCallFolders& folders, const TCallQuery& query);

} // namespace WebSearch
