#include "player/PlaySelection.h"

#include "config/Cfg.h"
#include "db/DbErrors.h"
#include "db/TPVXDataSource.h"
#include "db/TPVXTable.h"
#include "pack/RecordExport.h"
#include "player/RecordFileName.h"
#include "player/Tfrm_SvPlr.h"
#include "shell/kernel/Channels.h"
#include "shell/kernel/Kernel.h"
#include "shell/kernel/OleDate.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

qint64 IntField(const TTableFields& fields, const char* name)
{
    const TField* field = fields.FieldByName(QString::fromLatin1(name));
    int64_t value = 0;
    if (!field || !field->Value().ToInt64(value))
        throw EDataReadError(QStringLiteral("the record has no number in \"%1\"").arg(QLatin1String(name)));
    return value;
}

} // namespace

TPlayRows RecordsOf(TPVXTable& table, const std::vector<uint32_t>& recNos, int dbMode)
{
    TPlayRows rows;
    TPVXDataSource* ds = table.DataSource();
    if (!ds)
        return rows;
    QString folder = ds->DatabaseName();
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    for (uint32_t recNo : recNos) {
        try {
            DataLock lock(ds->Mutex());
            ds->LoadRecord(recNo);
            const TTableFields& fields = ds->StoredFields();
            const int channel = int(IntField(fields, "Chanel"));
            const qint64 startPos = IntField(fields, "StartPos");
            const TField* start = fields.FieldByName(QStringLiteral("StartTime"));
            double when = 0;
            if (!start || !start->Value().ToDouble(when))
                throw EDataReadError(QStringLiteral("the record has no start time"));
            if (channel < 1 || channel > MaxChannels || IntField(fields, "LenPos") <= 0) {
                rows.problems.append(QStringLiteral("record %1 has no sound (channel %2)").arg(recNo).arg(channel));
                continue;
            }
            TPackedRecord r{Cfg.smpCBPath[size_t(channel)], Cfg.smpCBRecs[size_t(channel)], startPos * 1024, channel,
                            FromOleDate(when)};
            if (dbMode == 1) {
                r.source = folder + QString::number(channel) + QStringLiteral(".pkc");
            } else if (dbMode == 2) {
                const TField* smp = fields.FieldByName(QStringLiteral("Smp"));
                const QString name = smp ? smp->Value().ToString().trimmed() : QString();
                // The archived file is named by the record; a name that leaves the folder is no archive file.
                if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..")) {
                    rows.problems.append(QStringLiteral("record %1 names no archive file").arg(recNo));
                    continue;
                }
                r.source = folder + name;
                r.ringRecords = 2147483647;
                r.position = 0;
            }
            rows.records.append(r);
        } catch (const EDbError& e) {
            rows.problems.append(QStringLiteral("record %1: %2").arg(recNo).arg(QString::fromUtf8(e.what())));
        }
    }
    return rows;
}

bool PlaySelected(Tfrm_SvPlr& player, const TPlayRequest& request, QString* error)
{
    player.CloseWindow();
    QString folder = request.playFolder;
    if (!folder.isEmpty()) {
        DeleteTree(folder);
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
    }
    QStringList problems;
    const QFileInfo program(request.externalProgram);
    if (request.external && program.isFile() && !folder.isEmpty()) {
        QDir().mkpath(folder);
        int unpacked = 0;
        for (const TPackedRecord& r : request.records) {
            const QString target = folder + RecordFileName(r.start, r.channel);
            const TUnpackResult result = UnpackToWav(r.source, r.ringRecords, r.position, target);
            if (result.ok)
                ++unpacked;
            else
                problems.append(result.error);
        }
        QString argument = folder;
        argument.chop(1); // the folder without its trailing separator
        const auto start = request.startDetached ? request.startDetached : [](const QString& p, const QStringList& a) {
            return QProcess::startDetached(p, a);
        };
        const bool started = unpacked > 0 && start(program.absoluteFilePath(), {argument});
        if (unpacked > 0 && !started)
            problems.prepend(QStringLiteral("cannot start \"%1\"").arg(program.absoluteFilePath()));
        if (error)
            *error = problems.join(QLatin1Char('\n'));
        return started;
    }
    player.PlayRecords(request.records);
    if (error)
        error->clear();
    return !request.records.isEmpty();
}
