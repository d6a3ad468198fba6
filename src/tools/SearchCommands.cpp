// sorvactl search and sorvactl index: the call index across every day table, backup day and the archive.
// Both bring the index in step with the tables before they answer (only the tables that changed are read).

#include "tools/ToolCommand.h"
#include "tools/ToolSettings.h"
#include "tools/ToolTables.h"

#include "config/Cfg.h"
#include "db/DateTimeFormat.h"
#include "maint/MaintSettings.h"
#include "platform/AppPaths.h"
#include "search/CallIndexSync.h"
#include "search/TCallStore.h"
#include "kernel/OleDate.h"
#include "kernel/TZnIniFile.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QStringList kFolderOptions = {QStringLiteral("--config")};

TCallFolders foldersOf(const ToolArgs& parsed)
{
    const QString config =
        parsed.values.value(QStringLiteral("--config"), AppPaths::AppHome() + QStringLiteral("Sorva_VX.CFQ"));
    TBackupSettings backup;
    backup.Load(TZnIniFile(config));
    TArchiveSettings archive;
    archive.Load(TZnIniFile(config));
    return TCallFolders{RunFolders()->dbDir, backup.BkUpDir, archive.ArcDir};
}

// Opens the index and reads what changed; false (with the error shown, *code set) when it cannot answer.
bool catchUp(TCallStore& store, const TCallFolders& folders, const QString& command, int* code,
             TCallSyncReport* report = nullptr)
{
    try {
        QString why;
        OpenCallIndex(store, folders.IndexPath(), &why);
        if (!why.isEmpty())
            ToolError(QStringLiteral("%1: the index is being rebuilt (%2)").arg(command, why));
        TCallSyncHooks hooks;
        hooks.journal = [&](const QString& line) { ToolError(command + QStringLiteral(": ") + line); };
        if (!CatchUpCallIndex(store, folders, hooks, report)) {
            ToolError(QStringLiteral("%1: the index is being rebuilt; try again later").arg(command));
            *code = ToolBadData;
            return false;
        }
        return true;
    } catch (const ECallIndexError& e) {
        ToolError(QStringLiteral("%1: %2").arg(command, QString::fromUtf8(e.what())));
        *code = ToolBadData;
        return false;
    }
}

// "yyyy-mm-dd", "yyyy-mm-dd hh:mm" or "yyyy-mm-dd hh:mm:ss" (local time) as an OLE date.
double dateArgument(const QString& option, const QString& text)
{
    for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime t = QDateTime::fromString(text.trimmed(), QLatin1String(format));
        if (t.isValid())
            return ToOleDate(t);
    }
    throw ToolUsageError{QStringLiteral("%1: \"%2\" is no date (yyyy-mm-dd [hh:mm[:ss]])").arg(option, text)};
}

// Seconds, "mm:ss" or "hh:mm:ss".
int lengthArgument(const QString& option, const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    int seconds = 0;
    bool ok = parts.size() <= 3;
    for (const QString& p : parts) {
        bool number = false;
        const int v = p.toInt(&number);
        ok = ok && number && v >= 0 && v < (parts.size() == 1 ? 86400 : 60 * 60);
        seconds = seconds * 60 + v;
    }
    if (!ok || seconds >= 86400)
        throw ToolUsageError{QStringLiteral("%1: \"%2\" is no length (seconds, mm:ss or hh:mm:ss)").arg(option, text)};
    return seconds;
}

TCallQuery::Presence presenceArgument(const QString& option, const QString& text)
{
    if (text == QLatin1String("yes"))
        return TCallQuery::Presence::Has;
    if (text == QLatin1String("no"))
        return TCallQuery::Presence::Lacks;
    throw ToolUsageError{QStringLiteral("%1: \"%2\" is neither yes nor no").arg(option, text)};
}

int countArgument(const QString& option, const QString& text, int low, int high)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < low || v > high)
        throw ToolUsageError{
            QStringLiteral("%1: \"%2\" is no number from %3 to %4").arg(option, text).arg(low).arg(high)};
    return v;
}

TCallQuery queryOf(const ToolArgs& p)
{
    TCallQuery q;
    const auto has = [&](const char* o) { return p.values.contains(QLatin1String(o)); };
    const auto value = [&](const char* o) { return p.values.value(QLatin1String(o)); };
    if (has("--from"))
        q.from = dateArgument(QStringLiteral("--from"), value("--from"));
    if (has("--to"))
        q.to = dateArgument(QStringLiteral("--to"), value("--to"));
    if (has("--channel")) {
        for (const QString& c : value("--channel").split(QLatin1Char(','), Qt::SkipEmptyParts))
            q.channels << countArgument(QStringLiteral("--channel"), c.trimmed(), 1, 16);
        if (q.channels.isEmpty())
            throw ToolUsageError{QStringLiteral("--channel: no channel given")};
    }
    if (has("--min-len"))
        q.minLenSeconds = lengthArgument(QStringLiteral("--min-len"), value("--min-len"));
    if (has("--max-len"))
        q.maxLenSeconds = lengthArgument(QStringLiteral("--max-len"), value("--max-len"));
    if (has("--telno") && has("--telno-prefix"))
        throw ToolUsageError{QStringLiteral("--telno and --telno-prefix exclude each other")};
    if (has("--telno"))
        q.telNo = value("--telno");
    if (has("--telno-prefix")) {
        q.telNo = value("--telno-prefix");
        q.telNoPrefix = true;
    }
    q.text = value("--text");
    const QString match = value("--match");
    if (match == QLatin1String("prefix"))
        q.textMode = TCallQuery::TextMode::Prefix;
    else if (match == QLatin1String("phrase"))
        q.textMode = TCallQuery::TextMode::Phrase;
    else if (!match.isEmpty() && match != QLatin1String("all"))
        throw ToolUsageError{QStringLiteral("--match: \"%1\" is not all, prefix or phrase").arg(match)};
    if (has("--comment"))
        q.comment = presenceArgument(QStringLiteral("--comment"), value("--comment"));
    if (has("--number"))
        q.number = presenceArgument(QStringLiteral("--number"), value("--number"));
    q.descending = p.flags.contains(QStringLiteral("--desc"));
    if (has("--limit"))
        q.limit = countArgument(QStringLiteral("--limit"), value("--limit"), 0, 1000000);
    if (has("--offset"))
        q.offset = countArgument(QStringLiteral("--offset"), value("--offset"), 0, 2000000000);
    return q;
}

const char* kindName(TCallSourceKind kind)
{
    switch (kind) {
    case TCallSourceKind::Main: return "main";
    case TCallSourceKind::Backup: return "backup";
    case TCallSourceKind::Archive: return "archive";
    }
    return "main";
}

QString lengthText(int seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QStringList cellsOf(const TCallHit& h)
{
    return {DateTimeFormat::Format(QStringLiteral("yyyy-mm-dd hh:nn:ss"), h.row.startTime),
            QString::number(h.row.channel),
            lengthText(h.row.lenSeconds),
            ToolOneLine(h.row.telNo),
            ToolOneLine(h.row.comment),
            QLatin1String(kindName(h.table.kind)),
            h.table.path,
            QString::number(h.row.recNo)};
}

int runSearch(const QStringList& args)
{
    const ToolArgs p =
        ParseToolArgs(args,
                      {QStringLiteral("--config"), QStringLiteral("--from"), QStringLiteral("--to"),
                       QStringLiteral("--channel"), QStringLiteral("--min-len"), QStringLiteral("--max-len"),
                       QStringLiteral("--telno"), QStringLiteral("--telno-prefix"), QStringLiteral("--text"),
                       QStringLiteral("--match"), QStringLiteral("--comment"), QStringLiteral("--number"),
                       QStringLiteral("--limit"), QStringLiteral("--offset"), QStringLiteral("--format")},
                      {QStringLiteral("--desc")});
    if (!p.operands.isEmpty())
        throw ToolUsageError{QStringLiteral("search: unexpected argument \"%1\"").arg(p.operands[0])};
    const QString format = p.values.value(QStringLiteral("--format"), QStringLiteral("table"));
    if (format != QLatin1String("table") && format != QLatin1String("csv") && format != QLatin1String("json"))
        throw ToolUsageError{QStringLiteral("search: unknown format \"%1\" (table, csv or json)").arg(format)};
    const TCallQuery query = queryOf(p);
    int code = ToolOk;
    if (!LoadPipelineSettings(p, QStringLiteral("search"), &code))
        return code;
    TCallStore store;
    if (!catchUp(store, foldersOf(p), QStringLiteral("search"), &code))
        return code;
    TCallResult r;
    try {
        r = store.Query(query);
    } catch (const ECallIndexError& e) {
        ToolError(QStringLiteral("search: %1").arg(QString::fromUtf8(e.what())));
        return ToolBadData;
    }

    static const QStringList header = {
        QStringLiteral("StartTime"), QStringLiteral("Chanel"), QStringLiteral("LenTime"), QStringLiteral("TelNo"),
        QStringLiteral("Comment"),   QStringLiteral("Source"), QStringLiteral("Table"),   QStringLiteral("RecNo")};
    if (format == QLatin1String("json")) {
        QJsonArray calls;
        for (const TCallHit& h : r.hits) {
            QJsonObject o;
            o.insert(QStringLiteral("StartTime"),
                     DateTimeFormat::Format(QStringLiteral("yyyy-mm-dd hh:nn:ss"), h.row.startTime));
            o.insert(QStringLiteral("Chanel"), h.row.channel);
            o.insert(QStringLiteral("LenTime"), h.row.lenSeconds);
            o.insert(QStringLiteral("TelNo"), h.row.telNo);
            o.insert(QStringLiteral("Comment"), h.row.comment);
            o.insert(QStringLiteral("Source"), QLatin1String(kindName(h.table.kind)));
            o.insert(QStringLiteral("Table"), h.table.path);
            o.insert(QStringLiteral("RecNo"), qint64(h.row.recNo));
            calls.append(o);
        }
        QJsonObject doc;
        doc.insert(QStringLiteral("total"), r.total);
        doc.insert(QStringLiteral("offset"), query.offset);
        doc.insert(QStringLiteral("calls"), calls);
        ToolOut(QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Indented)));
        return ToolOk;
    }
    QList<QStringList> rows{header};
    for (const TCallHit& h : r.hits)
        rows << cellsOf(h);
    QString out;
    if (format == QLatin1String("csv")) {
        out = ToolCsvText(rows);
    } else {
        out = ToolAlignedText(rows);
        out += QStringLiteral("%1 of %2 calls\n").arg(r.hits.size()).arg(r.total);
    }
    ToolOut(out);
    return ToolOk;
}

QString sourcesText(TCallStore& store)
{
    int counts[3] = {};
    int damaged = 0;
    const auto sources = store.Sources();
    for (const TCallStore::TSourceInfo& s : sources) {
        ++counts[int(s.kind)];
        damaged += s.damaged ? 1 : 0;
    }
    return QStringLiteral("tables:          %1 day tables, %2 backup days, %3 archive\n"
                          "left out:        %4 tables that do not read\n")
        .arg(counts[0])
        .arg(counts[1])
        .arg(counts[2])
        .arg(damaged);
}

int runIndex(const QStringList& args)
{
    const ToolArgs p = ParseToolArgs(args, kFolderOptions);
    if (p.operands.size() != 1)
        throw ToolUsageError{QStringLiteral("index needs one of status, rebuild, check")};
    const QString sub = p.operands[0];
    if (sub != QLatin1String("status") && sub != QLatin1String("rebuild") && sub != QLatin1String("check"))
        throw ToolUsageError{QStringLiteral("unknown index subcommand \"%1\" (status, rebuild or check)").arg(sub)};
    int code = ToolOk;
    if (!LoadPipelineSettings(p, QStringLiteral("index"), &code))
        return code;
    const TCallFolders folders = foldersOf(p);
    const QString path = folders.IndexPath();
    TCallStore store;
    try {
        if (sub == QLatin1String("status")) {
            if (!QFileInfo::exists(path)) {
                ToolOut(QStringLiteral("file:            %1 (missing: built at the next search)\n").arg(path));
                return ToolOk;
            }
            store.Open(path, true);
            const auto sources = store.Sources();
            int stale = 0;
            for (const TCallTable& t : CallSources::List(folders)) {
                const auto it = sources.constFind(t.path);
                stale += it == sources.constEnd() || it->stamp != CallSources::Stamp(t.path) ? 1 : 0;
            }
            ToolOut(QStringLiteral(
                        "file:            %1 (%2 bytes)\nstate:           %3\ncalls:           %4 (%5 more copies)\n")
                        .arg(path)
                        .arg(QFileInfo(path).size())
                        .arg(store.Complete() ? QStringLiteral("complete") : QStringLiteral("being rebuilt"))
                        .arg(store.CallCount())
                        .arg(store.CopyCount())
                    + sourcesText(store) + QStringLiteral("to read again:   %1 tables\n").arg(stale));
            return ToolOk;
        }
        if (sub == QLatin1String("rebuild")) {
            QElapsedTimer timer;
            timer.start();
            QString why;
            OpenCallIndex(store, path, &why);
            ClearCallIndex(store);
            TCallSyncReport report;
            TCallSyncHooks hooks;
            hooks.journal = [](const QString& line) { ToolError(QStringLiteral("index: ") + line); };
            if (!CatchUpCallIndex(store, folders, hooks, &report)) {
                ToolError(QStringLiteral("index: the index is being rebuilt by another process"));
                return ToolBadData;
            }
            const double seconds = std::max(1e-3, double(timer.elapsed()) / 1000.0);
            ToolOut(QStringLiteral("%1: %2 calls from %3 tables in %4 s (%5 rows/s), %6 tables left out\n")
                        .arg(path)
                        .arg(store.CallCount())
                        .arg(report.tablesRead)
                        .arg(seconds, 0, 'f', 1)
                        .arg(qint64(double(report.rowsRead) / seconds))
                        .arg(report.damaged.size()));
            return report.damaged.isEmpty() ? ToolOk : ToolBadData;
        }
        // check: the file holds, and it lists every table as it is now.
        if (!QFileInfo::exists(path)) {
            ToolError(QStringLiteral("index: \"%1\" is missing").arg(path));
            return ToolBadData;
        }
        store.Open(path); // the word index's check is a write command
        const QString problem = store.IntegrityProblem();
        if (!problem.isEmpty()) {
            ToolError(QStringLiteral("index: %1").arg(problem));
            return ToolBadData;
        }
        const auto sources = store.Sources();
        const std::vector<TCallTable> tables = CallSources::List(folders);
        for (const TCallTable& t : tables) {
            const auto it = sources.constFind(t.path);
            if (it == sources.constEnd() || it->stamp != CallSources::Stamp(t.path)) {
                ToolError(QStringLiteral("index: \"%1\" changed since it was read").arg(t.path));
                return ToolBadData;
            }
        }
        if (!store.Complete()) {
            ToolError(QStringLiteral("index: the index is being rebuilt"));
            return ToolBadData;
        }
        ToolOut(QStringLiteral("ok: %1 calls from %2 tables\n").arg(store.CallCount()).arg(tables.size()));
        return ToolOk;
    } catch (const ECallIndexError& e) {
        ToolError(QStringLiteral("index: %1").arg(QString::fromUtf8(e.what())));
        return ToolBadData;
    }
}

const bool searchRegistered = RegisterToolCommand(
    {QStringLiteral("search"), QStringLiteral("find calls across every day table, backup day and the archive"),
     QStringLiteral(
         "Usage: sorvactl search [--from DATE] [--to DATE] [--channel N[,N...]] [--min-len LEN] [--max-len LEN]\n"
         "                       [--telno NUMBER | --telno-prefix DIGITS] [--text WORDS [--match all|prefix|phrase]]\n"
         "                       [--comment yes|no] [--number yes|no] [--desc] [--limit N] [--offset N]\n"
         "                       [--format table|csv|json] [--config FILE]\n"
         "\n"
         "Searches the call index (SvCalls.idx in the main database folder), which covers the day tables of the\n"
         "main database, the backup days and the archive; a call kept in several of them is shown once. The\n"
         "index is brought in step first: tables that changed since they were read are read again, and a\n"
         "missing or damaged index is built anew from the tables.\n"
         "\n"
         "--from, --to   start times from (inclusive) and to (exclusive): yyyy-mm-dd [hh:mm[:ss]], local time.\n"
         "--min-len, --max-len  seconds, mm:ss or hh:mm:ss.\n"
         "--text         words of the comment: all of them (all, the default), words starting so (prefix),\n"
         "               or the words in this order (phrase); case does not matter; every character is text.\n"
         "--comment, --number   only calls that have (yes) or lack (no) a comment or a telephone number.\n"
         "Sorted by start time (--desc: newest first); --limit calls (100 unless given) after --offset.\n"
         "table and csv: StartTime, Chanel, LenTime, TelNo, Comment, Source (main, backup or archive), Table,\n"
         "RecNo; table ends with \"N of TOTAL calls\". json: {\"total\", \"offset\", \"calls\": [...]}, lengths in "
         "seconds.\n"
         "Exit codes: 0 success (also when nothing is found), 1 the index cannot answer, 2 bad usage.\n"),
     runSearch});

const bool indexRegistered = RegisterToolCommand(
    {QStringLiteral("index"), QStringLiteral("show, rebuild or check the call index"),
     QStringLiteral("Usage: sorvactl index status|rebuild|check [--config FILE]\n"
                    "\n"
                    "status   the index file, whether it is complete, its calls and tables, and how many tables\n"
                    "         changed since they were read.\n"
                    "rebuild  reads every table anew; prints the calls, the tables and the rows per second. Tables\n"
                    "         that do not read are named on stderr and left out (exit code 1).\n"
                    "check    exits 0 when the index file holds (SQLite's and the word index's checks) and every\n"
                    "         table is listed as it is now; 1 with the first problem.\n"
                    "Exit codes: 0 success, 1 bad data, 2 bad usage.\n"),
     runIndex});

} // namespace
