// sorvactl cache init|delete CHANNEL: a channel's packed cache made at its full size in advance, or deleted,
// with the channel's rows removed from the days the revision keeps, as the settings' "Reserve" and "Delete" do.
// The recorder packs into the cache while it runs: the command takes the recorder's single-instance lock for
// its whole run, so it refuses while a recorder runs and no recorder starts meanwhile.

#include "tools/ToolCommand.h"
#include "tools/ToolSettings.h"

#include "drives/DriveCheck.h"
#include "capture/ChannelCache.h"
#include "config/Cfg.h"
#include "i18n/TDict.h"
#include "maint/DbRevision.h"
#include "maint/MaintSettings.h"
#include "platform/AppPaths.h"
#include "platform/instance/InstanceLock.h"
#include "kernel/Journal.h"
#include "kernel/TZnIniFile.h"

#include <QDate>
#include <QDir>

namespace {

int runCache(const QStringList& args)
{
    const ToolArgs parsed = ParseToolArgs(args, {QStringLiteral("--config")});
    if (parsed.operands.size() != 2)
        throw ToolUsageError{QStringLiteral("cache needs init or delete and a CHANNEL")};
    const QString action = parsed.operands[0];
    const bool init = action == QLatin1String("init");
    if (!init && action != QLatin1String("delete"))
        throw ToolUsageError{QStringLiteral("cache: \"%1\" is neither init nor delete").arg(action)};
    bool isNumber = false;
    const int ch = parsed.operands[1].toInt(&isNumber);
    if (!isNumber || ch < 1 || ch > MaxChannels)
        throw ToolUsageError{
            QStringLiteral("cache: \"%1\" is no channel (1..%2)").arg(parsed.operands[1]).arg(MaxChannels)};

    // The lock the recorder takes at its start ("Sorva_VX" in the per-user runtime folder).
    const TInstanceLock lock(QStringLiteral("Sorva_VX"));
    if (lock.AnotherInstance()) {
        ToolError(QStringLiteral("cache: the recorder is running or its lock cannot be taken (%1); stop it first")
                      .arg(lock.ErrorText()));
        return ToolBadData;
    }
    int code = ToolOk;
    if (!LoadPipelineSettings(parsed, QStringLiteral("cache"), &code))
        return code;
    TRevisionSettings revision;
    revision.Load(TZnIniFile(
        parsed.values.value(QStringLiteral("--config"), AppPaths::AppHome() + QStringLiteral("Sorva_VX.CFQ"))));

    TCacheJob job;
    job.channel = ch;
    const std::shared_ptr<const TRunFolders> folders = RunFolders();
    job.file = folders->rings[size_t(ch)];
    job.size = CacheBytes(folders->ringRecords[size_t(ch)]);
    job.checkDisk = [](const QString& file, double requiredMB, QString* message) {
        return DriveCheck::Examine(file, false, message, requiredMB);
    };
    const QString dbDir = folders->dbDir;
    const int revDeep = revision.RevDeep;
    job.deleteRows = [dbDir, revDeep](int channel, QStringList* problems) {
        return DeleteChannelRecords(dbDir, QDate::currentDate(), revDeep, channel, nullptr, problems);
    };

    const QString title =
        Dict().Translate(init ? QStringLiteral("Buffers initialization") : QStringLiteral("Delete buffers"));
    WriteLine(title + Dict().Translate(QStringLiteral(" Channel-")) + QString::number(ch));
    const TCacheOutcome out = init ? ReserveChannelCache(job) : DeleteChannelCacheFile(job);
    for (const QString& problem : out.problems) {
        WriteLine(title + QStringLiteral(" - ") + problem);
        ToolError(QStringLiteral("cache: rows of channel %1 stay in %2").arg(ch).arg(problem));
    }
    if (!out.ok) {
        WriteLine(title + QStringLiteral(" - ") + out.message);
        ToolError(QStringLiteral("cache: channel %1: %2").arg(ch).arg(out.message));
        return ToolBadData;
    }
    const QString file = QDir::toNativeSeparators(job.file);
    if (init)
        ToolOut(QStringLiteral("%1: %2 bytes reserved for channel %3, %4 rows removed\n")
                    .arg(file)
                    .arg(job.size)
                    .arg(ch)
                    .arg(out.rowsDeleted));
    else
        ToolOut(QStringLiteral("%1: deleted for channel %2, %3 rows removed\n").arg(file).arg(ch).arg(out.rowsDeleted));
    return out.problems.isEmpty() ? ToolOk : ToolBadData;
}

// Initialising this constant performs the registration while the program starts, so no other code
// here has to call it.
const bool cacheRegistered = RegisterToolCommand(
    {QStringLiteral("cache"), QStringLiteral("reserve or delete a channel's packed cache"),
     QStringLiteral("Usage: sorvactl cache init CHANNEL [--config FILE]\n"
                    "       sorvactl cache delete CHANNEL [--config FILE]\n"
                    "init makes the packed cache of CHANNEL (1..16; [Cfg.smpCBPath] file, [Cfg.smpCBRecs] x 1024\n"
                    "bytes) anew at its full size, its space claimed on the disk; delete removes it. Both then\n"
                    "remove the channel's rows from today's table and the days before it ([Cfg.DB_Revision]\n"
                    "RevDeep days in all), since they point into the old cache. A drive that is not ready or too\n"
                    "little room changes nothing: the old cache and the rows stay. Refused while the recorder runs.\n"),
     runCache});

} // namespace
