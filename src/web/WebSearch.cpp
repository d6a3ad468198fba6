/*
 * Turns request parameters into a call query and runs it against the call index. ParseQuery checks
 * the values and fills the query; Search opens a store, brings it up to date and only then queries
 * it. Failures come back as an error text or a result state.
 */
#include "web/WebSearch.h"

#include "kernel/Channels.h"
#include "kernel/OleDate.h"
#include "search/CallIndexSync.h"
#include "search/TCallStore.h"
#include "web/WebRequestParts.h"

#include <QDate>
#include <QDateTime>

namespace WebSearch {

// A parameter that is absent leaves the query's default in most cases. On false the query may
// already be partly filled, so the caller must not run it.
bool ParseQuery(const QHash<QString, QString>& params, TCallQuery* q, QString* error)
{
    const auto dateOf = [&](const QString& key, int addDays, double* out) {
        if (!params.contains(key))
            return true;
        const QDate d = QDate::fromString(params.value(key), Qt::ISODate);
        // The length test holds the date to its ten-character form. The comma expression sets the
        // error and yields false.
        if (!d.isValid() || params.value(key).size() != 10)
            return (*error = QStringLiteral("%1 is yyyy-mm-dd").arg(key)), false;
        *out = ToOleDate(QDateTime(d.addDays(addDays), QTime(0, 0)));
        return true;
    };
    // "to" moves on one day, so that the named day is covered whole: 2024-03-05 becomes midnight
    // at the start of 2024-03-06.
    if (!dateOf(QStringLiteral("from"), 0, &q->from) || !dateOf(QStringLiteral("to"), 1, &q->to))
        return false;
    if (params.contains(QStringLiteral("channel"))) {
        // The record number parser takes digits only, so "-1", "+3" and an empty value are
        // refused.
        const std::optional<qint64> ch = ParseRecordNumber(params.value(QStringLiteral("channel")));
        if (!ch || *ch < 1 || *ch > MaxChannels)
            return (*error = QStringLiteral("channel is 1 to %1").arg(MaxChannels)), false;
        q->channels = {int(*ch)};
    }
    // Longer texts are cut without an error, unlike the other parameters, which are refused.
    q->text = params.value(QStringLiteral("text")).left(200);
    q->telNo = params.value(QStringLiteral("telno")).left(32);
    const QString comment = params.value(QStringLiteral("comment"));
    if (comment == QLatin1String("has"))
        q->comment = TCallQuery::Presence::Has;
    else if (comment == QLatin1String("lacks"))
        q->comment = TCallQuery::Presence::Lacks;
    else if (!comment.isEmpty())
        return (*error = QStringLiteral("comment is has or lacks")), false;
    q->descending = params.value(QStringLiteral("desc")) == QLatin1String("1");
    // Each tuple pairs a name with the field to fill and its inclusive bounds: a limit of 0 is
    // refused, 200 passes.
    for (const auto& [key, target, lo, hi] : {std::tuple{QStringLiteral("limit"), &q->limit, 1, 200},
                                              std::tuple{QStringLiteral("offset"), &q->offset, 0, 1000000}})
        if (params.contains(key)) {
            const std::optional<qint64> n = ParseRecordNumber(params.value(key));
            if (!n || *n < lo || *n > hi)
                return (*error = QStringLiteral("%1 is %2 to %3").arg(key).arg(lo).arg(hi)), false;
            *target = int(*n);
        }
    return true;
}

TCallResult Search(const TCallFolders& folders, const TCallQuery& query)
{
    TCallResult r;
    try {
        TCallStore store;
        QString why;
        OpenCallIndex(store, folders.IndexPath(), &why);
        // Catching up comes before the query, so the answer reflects the current tables. When it
        // returns false the store is not queried at all.
        if (!CatchUpCallIndex(store, folders, {})) {
            r.state = TCallResult::State::Rebuilding;
            r.error = QStringLiteral("the call index is being rebuilt; try again later");
            return r;
        }
        return store.Query(query);
    } catch (const ECallIndexError& e) {
        // Only index errors become a Failed result; other exceptions pass to the caller.
        r.state = TCallResult::State::Failed;
        r.error = QString::fromUtf8(e.what());
        return r;
    }
}

} // namespace WebSearch
