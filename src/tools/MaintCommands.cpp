// sorvactl backup, archive, revise and stats: the maintenance runs of the recorder on the main database of the
// application home, through the same code the recorder runs them with.

#include "tools/ToolCommand.h"
#include "tools/ToolSettings.h"

#include "config/Cfg.h"
#include "db/DbErrors.h"
#include "db/RecordSchema.h"
#include "maint/DayBackup.h"
#include "maint/DbRevision.h"
#include "maint/MaintSettings.h"
#include "maint/Statistics.h"
#include "maint/TArchive.h"
#include "maint/Tfrm_SvBkUp.h"
#include "platform/AppPaths.h"
#include "kernel/Journal.h"
#include "kernel/TZnIniFile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Runs four maintenance commands, each by the same steps: parse the arguments, load the settings,
// hand the work to the maintenance classes, then print the outcome and turn it into an exit code.
// Wrong usage is thrown as ToolUsageError and leaves the command, while failures of the work
// itself are reported with ToolError and returned as ToolBadData. LoadPipelineSettings comes
// before any use of the shared Cfg or of TRingState::FromSettings, and that order must stay. The
// command's own settings are then read from the file configFileOf names. Backup, archive and
// revise also write to the journal with WriteLine, but statistics do not.
QString configFileOf(const ToolArgs& parsed)
{
    // The default applies only when --config is absent; an option given with an empty value comes
    // back empty. Whether the file exists is not tested here.
    return parsed.values.value(QStringLiteral("--config"), AppPaths::AppHome() + QStringLiteral("Sorva_VX.CFQ"));
}

QDate dayArgument(const QString& command, const QString& text)
{
    const QDate day = QDate::fromString(text, Qt::ISODate);
    // The length test is needed because Qt's ISO parser can accept text that goes on after the
    // day: "2026-12-15T08:00" may yield a valid date, but its 16 characters are refused here.
    if (!day.isValid() || text.size() != 10)
        throw ToolUsageError{QStringLiteral("%1: \"%2\" is no day (YYYY-MM-DD)").arg(command, text)};
    return day;
}

int runBackup(const QStringList& args)
{
    const ToolArgs parsed = ParseToolArgs(args, {QStringLiteral("--config")});
    if (parsed.operands.size() != 1)
        throw ToolUsageError{QStringLiteral("backup needs one DAY (YYYY-MM-DD)")};
    const QDate day = dayArgument(QStringLiteral("backup"), parsed.operands[0]);
    int code = ToolOk;
    if (!LoadPipelineSettings(parsed, QStringLiteral("backup"), &code))
        return code;
    TBackupSettings settings;
    settings.Load(TZnIniFile(configFileOf(parsed)));

    const QString title = Tfrm_SvBkUp::RunTitle(QStringLiteral("Manual BackUp"), day);
    WriteLine(title + QStringLiteral(" - Start"));
    TBackupJob job;
    job.day = day;
    job.dbDir = RunFolders()->dbDir;
    job.backupRoot = settings.BkUpDir;
    job.rings = TRingState::FromSettings();
    job.ringsAfterCopy = [] { return TRingState::FromSettings(); };
    const TBackupOutcome out = BackupDay(job);
    if (out.status == TBackupOutcome::Status::Failed)
        WriteLine(title + QStringLiteral(" - ") + out.message);
    WriteLine(title + QStringLiteral(" - Stop"));

    switch (out.status) {
    case TBackupOutcome::Status::Failed: ToolError(QStringLiteral("backup: %1").arg(out.message)); return ToolBadData;
    case TBackupOutcome::Status::NoTable:
        ToolError(QStringLiteral("backup: the main database \"%1\" has no table of %2 (%3)")
                      .arg(RunFolders()->dbDir, day.toString(Qt::ISODate), RecordSchema::DayTableName(day)));
        return ToolBadData;
    case TBackupOutcome::Status::Done: break;
    }
    ToolOut(QStringLiteral("%1: %2 rows kept, %3 rows without sound left out, %4 sound files, %5 bytes of sound\n")
                .arg(out.folder)
                .arg(out.rowsKept)
                .arg(out.rowsDropped)
                .arg(out.channels)
                .arg(out.soundBytes));
    return ToolOk;
}

int runArchive(const QStringList& args)
{
    const ToolArgs parsed = ParseToolArgs(args, {QStringLiteral("--config")});
    if (parsed.operands.size() < 2)
        throw ToolUsageError{QStringLiteral("archive needs DAYTABLE and at least one RECNO")};
    QList<int64_t> recNos;
    for (const QString& text : parsed.operands.mid(1)) {
        bool ok = false;
        const qint64 n = text.toLongLong(&ok);
        if (!ok || n < 0)
            throw ToolUsageError{QStringLiteral("archive: \"%1\" is no record number").arg(text)};
        recNos << n;
    }
    int code = ToolOk;
    if (!LoadPipelineSettings(parsed, QStringLiteral("archive"), &code))
        return code;
    TArchiveSettings settings;
    settings.Load(TZnIniFile(configFileOf(parsed)));

    // A day table of the main database by its name, or a table file by its path.
    const QString name = parsed.operands[0];
    const QFileInfo info(name.contains(QLatin1Char('/')) ? name : RunFolders()->dbDir + name);
    if (!info.isFile()) {
        ToolError(QStringLiteral("archive: no such table: %1").arg(info.filePath()));
        return ToolBadData;
    }
    QList<TArchive::TItem> items;
    try {
        TPVXDataSource ds;
        RecordSchema::OpenReadOnly(ds, info.filePath());
        for (int64_t recNo : recNos) {
            if (recNo >= int64_t(ds.RecordCount()) || ds.IsDeleted(recNo)) {
                ToolError(QStringLiteral("archive: %1 has no record %2").arg(info.filePath()).arg(recNo));
                return ToolBadData;
            }
            items << TArchive::ItemOf(ds, recNo);
        }
        ds.Close();
    } catch (const EDbError& e) {
        ToolError(QStringLiteral("archive: %1").arg(e.Message()));
        return ToolBadData;
    }

    TArchive archive;
    archive.SetFolder(settings.ArcDir);
    const TRingState rings = TRingState::FromSettings();
    for (int i = 0; i < items.size(); ++i) {
        const TArchive::TOutcome out = archive.Add(items[i], rings, QDateTime::currentDateTime());
        if (out.alreadyArchived) {
            ToolOut(QStringLiteral("record %1: %2\n").arg(recNos[i]).arg(out.message));
            continue;
        }
        if (!out.ok) {
            WriteLine(QStringLiteral("Send to Archive - ") + out.message);
            ToolError(QStringLiteral("archive: record %1: %2").arg(recNos[i]).arg(out.message));
            return ToolBadData;
        }
        ToolOut(
            QStringLiteral("%1: record %2 of channel %3\n").arg(out.soundFile).arg(recNos[i]).arg(items[i].channel));
    }
    archive.Close();
    return ToolOk;
}

int runRevise(const QStringList& args)
{
    const ToolArgs parsed = ParseToolArgs(args, {QStringLiteral("--config")}, {QStringLiteral("--dry-run")});
    if (!parsed.operands.isEmpty())
        throw ToolUsageError{QStringLiteral("revise: unexpected argument \"%1\"").arg(parsed.operands[0])};
    int code = ToolOk;
    if (!LoadPipelineSettings(parsed, QStringLiteral("revise"), &code))
        return code;
    TRevisionSettings settings;
    settings.Load(TZnIniFile(configFileOf(parsed)));
    const bool dry = parsed.flags.contains(QStringLiteral("--dry-run"));

    TRevisionJob job;
    job.dbDir = RunFolders()->dbDir;
    job.newestDay = QDate::currentDate().addDays(-1);
    job.revDeep = settings.RevDeep;
    job.rings = TRingState::FromSettings();
    job.dryRun = dry;
    if (!dry)
        WriteLine(QStringLiteral("DB revision - Start"));
    const TRevisionOutcome out = ReviseDatabase(job);
    if (!dry)
        WriteLine(QStringLiteral("DB revision - Stop"));
    QString text;
    for (const QString& table : out.deleted)
        text += (dry ? QStringLiteral("would delete %1\n") : QStringLiteral("deleted %1\n")).arg(table);
    for (const QString& table : out.kept)
        text += QStringLiteral("kept %1\n").arg(table);
    ToolOut(text);
    for (const QString& problem : out.unreadable)
        ToolError(QStringLiteral("revise: kept a table that cannot be read: %1").arg(problem));
    return out.unreadable.isEmpty() ? ToolOk : ToolBadData;
}

int runStats(const QStringList& args)
{
    const ToolArgs parsed = ParseToolArgs(
        args,
        {QStringLiteral("--config"), QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--format")});
    if (!parsed.operands.isEmpty())
        throw ToolUsageError{QStringLiteral("stats: unexpected argument \"%1\"").arg(parsed.operands[0])};
    const QString format = parsed.values.value(QStringLiteral("--format"), QStringLiteral("table"));
    if (format != QLatin1String("table") && format != QLatin1String("json"))
        throw ToolUsageError{QStringLiteral("stats: --format is table or json")};
    const bool hasFrom = parsed.values.contains(QStringLiteral("--from"));
    if (hasFrom != parsed.values.contains(QStringLiteral("--to")))
        throw ToolUsageError{QStringLiteral("stats: --from and --to go together")};
    int code = ToolOk;
    if (!LoadPipelineSettings(parsed, QStringLiteral("stats"), &code))
        return code;
    TRevisionSettings revision;
    revision.Load(TZnIniFile(configFileOf(parsed)));

    TStatJob job;
    job.folder = RunFolders()->dbDir;
    QDate from, to;
    if (hasFrom) {
        from = dayArgument(QStringLiteral("stats"), parsed.values.value(QStringLiteral("--from")));
        to = dayArgument(QStringLiteral("stats"), parsed.values.value(QStringLiteral("--to")));
        if (to < from)
            throw ToolUsageError{QStringLiteral("stats: --to comes before --from")};
    }
    StatisticsRange(hasFrom, from, to, revision.RevDeep, QDate::currentDate(), &job.first, &job.last);
    job.channels = RunFolders()->channels;
    job.rings = TRingState::FromSettings();
    const TStatOutcome out = ComputeStatistics(job);
    for (const QString& problem : out.unreadable)
        ToolError(QStringLiteral("stats: a table that cannot be read was left out: %1").arg(problem));

    if (format == QLatin1String("json")) {
        QJsonArray channels;
        for (int ch = 1; ch <= job.channels; ++ch) {
            const TChannelStat& s = out.channels[size_t(ch)];
            QJsonObject c;
            c.insert(QStringLiteral("channel"), ch);
            c.insert(QStringLiteral("records"), s.count);
            c.insert(QStringLiteral("hours"), s.totalLen * 24);
            if (s.count > 0) {
                c.insert(QStringLiteral("oldest"), s.oldest);
                c.insert(QStringLiteral("newest"), s.newest);
                c.insert(QStringLiteral("longestStart"), s.longestStart);
                c.insert(QStringLiteral("longest"), LengthText(s.longestLen));
            }
            channels.append(c);
        }
        QJsonObject o;
        o.insert(QStringLiteral("database"), RunFolders()->dbDir);
        o.insert(QStringLiteral("from"), job.first.toString(Qt::ISODate));
        o.insert(QStringLiteral("to"), job.last.toString(Qt::ISODate));
        o.insert(QStringLiteral("tables"), out.tables);
        o.insert(QStringLiteral("channels"), channels);
        ToolOut(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented)));
    } else {
        QString text = QStringLiteral("%1 .. %2, %3 day tables\n")
                           .arg(job.first.toString(Qt::ISODate), job.last.toString(Qt::ISODate))
                           .arg(out.tables);
        text += QStringLiteral("C\tRecords\tLength (h)\tOldest\tNewest\tLongest (hh:mm:ss)\n");
        for (int ch = 1; ch <= job.channels; ++ch)
            text += QString::number(ch) + QLatin1Char('\t')
                + StatisticsCells(out.channels[size_t(ch)]).join(QLatin1Char('\t')) + QLatin1Char('\n');
        ToolOut(text);
    }
    return out.unreadable.isEmpty() ? ToolOk : ToolBadData;
}

// Like the three registrations below, this runs during static initialisation; the function named
// last in the braces is what the command name leads to.
const bool backupRegistered = RegisterToolCommand(
    {QStringLiteral("backup"), QStringLiteral("back up one day of the main database with its sound"),
     QStringLiteral("Usage: sorvactl backup DAY [--config FILE]\n"
                    "Copies the day table of DAY (YYYY-MM-DD) of the main database into the backup folder\n"
                    "([Cfg.BackUp] BkUpDir, default the application home's BkUp/) as MM.DD.YY/, without the rows\n"
                    "whose sound the rings have overwritten, with each channel's sound in <channel>.pkc. The day\n"
                    "folder appears only when complete; an earlier backup of the day is replaced.\n"),
     runBackup});

const bool archiveRegistered = RegisterToolCommand(
    {QStringLiteral("archive"), QStringLiteral("send rows of a day table to the archive"),
     QStringLiteral("Usage: sorvactl archive DAYTABLE RECNO... [--config FILE]\n"
                    "Archives the rows of DAYTABLE (a name in the main database, e.g. 12.15.26.cds, or a path):\n"
                    "each row's sound is cut out of its channel's packed ring into a file of its own in the archive\n"
                    "folder ([Cfg.BackUp] ArcDir, default Arc/), and a row is added to its table SvArc.cds.\n"),
     runArchive});

const bool reviseRegistered = RegisterToolCommand(
    {QStringLiteral("revise"), QStringLiteral("delete the recent day tables whose sound is all gone"),
     QStringLiteral("Usage: sorvactl revise [--dry-run] [--config FILE]\n"
                    "Looks at the day tables of yesterday and the days before it ([Cfg.DB_Revision] RevDeep days\n"
                    "in all) and deletes those in which no channel's newest row still has its sound in the ring,\n"
                    "with their safety copies and journal files. --dry-run only tells which would go.\n"),
     runRevise});

const bool statsRegistered = RegisterToolCommand(
    {QStringLiteral("stats"), QStringLiteral("per-channel statistics of the main database"),
     QStringLiteral("Usage: sorvactl stats [--from DAY --to DAY] [--format table|json] [--config FILE]\n"
                    "Counts per channel the rows whose sound is still in the rings, their hours, the oldest and\n"
                    "newest start and the longest row, over DAY..DAY (YYYY-MM-DD) or today and the days before\n"
                    "it ([Cfg.DB_Revision] RevDeep days in all).\n"),
     runStats});

} // namespace
