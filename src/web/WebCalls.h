#pragma once
// The day tables as the web service reads them: a reader of the database folder, like `sorvactl db list`. Every
// function opens the table it needs and closes it again, so a table the recorder replaces, or one restored from a
// backup, is seen at the next request. A damaged table gives that request an error and nothing else.
//
// Threads: any; each call uses data sources of its own.

#include "pack/RecordExport.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

struct TWebDay {
    QDate day;
    QString name; // "mm.dd.yy"
    int calls = -1; // live rows; -1 when the table does not open
    QString error; // why it does not open
};

struct TWebCall {
    qint64 recNo = 0;
    TExportRow row; // channel, start, ring position, TelNo, Comment
    double length = 0; // LenTime, fraction of a day
};

// What GET /api/days/{day}/calls asks: the columns of the database window, a sort and the channel and time filters.
struct TDayCallQuery {
    QString sort = QStringLiteral("StartTime"); // StartTime, LenTime, Chanel, TelNo or Comment
    bool desc = false;
    int channel = 0; // 0: all
    int fromSecond = 0, toSecond = 86400; // time of day of the start, [from, to)
};

// Why a call could not be read or changed.
enum class TCallStatus { Ok, NoTable, NoRecord, Damaged, Busy, BadValue, WriteFailed };

namespace WebCalls {

// The sort fields a query may name.
bool IsSortField(const QString& name);

// The day tables of the folder ("mm.dd.yy.cds"), newest first.
QList<TWebDay> ListDays(const QString& dbDir);

// The calls of a day that pass the query and mayHear (a listener's channels), in the query's order.
TCallStatus ListCalls(const QString& dbDir, const QDate& day, const TDayCallQuery& query,
                      const std::function<bool(int channel)>& mayHear, QList<TWebCall>* calls, QString* error);

// One live call of a day.
TCallStatus LoadCall(const QString& dbDir, const QDate& day, qint64 recNo, TWebCall* call, QString* error);

// Changes the Comment of a live call as `sorvactl db set` does: the table opened for writing (a fair, bounded
// turn beside the recorder: Busy when the recorder does not give it up in time), the value checked against the
// field first. A full disk or any write failure gives WriteFailed with the reason; the table stays as it was.
TCallStatus SetComment(const QString& dbDir, const QDate& day, qint64 recNo, const QString& comment, QString* error);

} // namespace WebCalls
