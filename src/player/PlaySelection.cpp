#include "player/PlaySelection.h"

#include "config/Cfg.h"
#include "db/DbErrors.h"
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

qint64 IntField(TPVXTable& table, const char* name)
{
    const TField* field = table.RowFields().FieldByName(QString::fromLatin1(name));
    int64_t value = 0;
    if (!field || !field->Value().ToInt64(value))
        throw EDataReadError(QStringLiteral("the row has no number in \"%1\"").arg(QLatin1String(name)));
    return value;
}

} // namespace

TPlayRows RecordsOfRows(TPVXTable& table, const std::vector<int>& positions)
{
    TPlayRows rows;
    for (int position : positions) {
        try {
            table.ReadRow(position);
            const int channel = int(IntField(table, "Chanel"));
            const qint64 startPos = IntField(table, "StartPos");
            const TField* start = table.RowFields().FieldByName(QStringLiteral("StartTime"));
            double when = 0;
            if (!start || !start->Value().ToDouble(when))
                throw EDataReadError(QStringLiteral("the row has no start time"));
            if (channel < 1 || channel > MaxChannels || IntField(table, "LenPos") <= 0) {
                rows.problems.append(QStringLiteral("row %1 has no sound (channel %2)").arg(position + 1).arg(channel));
                continue;
            }
            rows.records.append(TPackedRecord{Cfg.smpCBPath[size_t(channel)], Cfg.smpCBRecs[size_t(channel)],
                                              startPos * 1024, channel, FromOleDate(when)});
        } catch (const EDbError& e) {
            rows.problems.append(QStringLiteral("row %1: %2").arg(position + 1).arg(QString::fromUtf8(e.what())));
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
