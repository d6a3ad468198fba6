/*
 * Answers one search from an index file that another recorder keeps: it asks for the path anew,
 * opens the file read-only, searches it and closes it again.
 */
#include "search/TCallIndexReader.h"

#include "search/TCallStore.h"

#include <QFileInfo>

TCallResult TCallIndexReader::Query(const TCallQuery& query)
{
    TCallResult result;
    const QString path = indexPath_ ? indexPath_() : QString();
    try {
        TCallStore store;
        // Tested here so that a missing file carries the damaged mark and the caller sees
        // Rebuilding, not Failed.
        if (!QFileInfo(path).isFile())
            throw ECallIndexError(QStringLiteral("call index \"%1\": missing").arg(path), true);
        store.Open(path, true);
        if (!store.Complete()) {
            result.state = TCallResult::State::Rebuilding;
            return result;
        }
        result = store.Query(query);
    } catch (const ECallIndexError& e) {
        // A file being made anew by its recorder looks missing or damaged for a moment.
        result.state = e.damaged() ? TCallResult::State::Rebuilding : TCallResult::State::Failed;
        result.error = QString::fromUtf8(e.what());
    }
    return result;
}
