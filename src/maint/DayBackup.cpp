#include "maint/DayBackup.h"

#include "drives/DriveCheck.h"
#include "db/DbErrors.h"
#include "db/RecordSchema.h"
#include "db/TPVXDataSource.h"
#include "db/TableTriple.h"
#include "i18n/TDict.h"
#include "maint/RecordRows.h"
#include "kernel/Kernel.h"
#include "platform/ErrnoText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

namespace {

constexpr double MiB = 1048576.0;
const QString StagingPrefix = QStringLiteral(".backup-");
const QString StagingSuffix = QStringLiteral(".part");

// What one channel's sound file covers, in ring records.
struct TSpan {
    qint64 first = 0;
    qint64 lastEnd = -1; // last record's StartPos + LenPos - 1
    qint64 Bytes() const { return (lastEnd - first + 1) * TRingState::RecordBytes; }
};

QString translated(const char* text)
{
    return Dict().Translate(QLatin1String(text));
}

QString cannotWrite(const QString& path, int error)
{
    return translated("Cannot write") + QStringLiteral(" \"") + path + QStringLiteral("\"")
        + (error ? QStringLiteral(": ") + ErrnoText(error) : QString());
}

// Drops the rows whose sound is gone (a channel's rows from its oldest on, up to the first one still in its
// ring) and gives the spans of the channels that keep rows. Map order is packing order within a channel.
std::map<int, TSpan> keptSpans(const std::vector<TRecordRow>& rows, const TRingState& rings,
                               std::vector<int64_t>& dropped)
{
    std::map<int, TSpan> spans;
    std::map<int, bool> reachedPresent;
    for (const TRecordRow& r : rows) {
        bool& present = reachedPresent[r.channel];
        if (!present)
            present = rings.SoundPresent(r.channel, r.startPos);
        if (!present) {
            dropped.push_back(r.recNo);
            continue;
        }
        const qint64 end = r.startPos + r.lenPos - 1;
        auto [it, added] = spans.try_emplace(r.channel, TSpan{r.startPos, end});
        if (!added) {
            it->second.first = std::min(it->second.first, r.startPos);
            it->second.lastEnd = std::max(it->second.lastEnd, end);
        }
    }
    return spans;
}

} // namespace

QString BackupStagingFolder(const QString& backupRoot, const QDate& day)
{
    return backupRoot + StagingPrefix + day.toString(Qt::ISODate) + StagingSuffix + QLatin1Char('/');
}

QList<QDate> InterruptedBackups(const QString& backupRoot)
{
    QList<QDate> days;
    const QStringList names =
        QDir(backupRoot).entryList({StagingPrefix + QStringLiteral("*") + StagingSuffix}, QDir::Dirs | QDir::Hidden);
    for (const QString& name : names) {
        const QDate day = QDate::fromString(name.mid(StagingPrefix.size(), 10), Qt::ISODate);
        if (day.isValid() && name.size() == StagingPrefix.size() + 10 + StagingSuffix.size())
            days.append(day);
    }
    std::sort(days.begin(), days.end());
    return days;
}

TBackupOutcome BackupDay(const TBackupJob& job)
{
    TBackupOutcome out;
    const QString table = RecordSchema::DayTableName(job.day);
    out.folder = RecordSchema::BackupDayFolder(job.backupRoot, job.day);
    const QString staging = BackupStagingFolder(job.backupRoot, job.day);
    const auto fail = [&](const QString& message) {
        DeleteTree(staging);
        out.status = TBackupOutcome::Status::Failed;
        out.message = message;
        return out;
    };

    // A run of this day that was cut left its staging folder: it is started again from nothing.
    if (QFileInfo::exists(staging) && !DeleteTree(staging))
        return fail(cannotWrite(staging, errno));
    out.tableBytes = TableTriple::Size(job.dbDir, table);
    if (out.tableBytes == 0) {
        out.status = TBackupOutcome::Status::NoTable;
        return out;
    }
    QString message;
    if (!DriveCheck::Examine(job.backupRoot, false, &message, double(out.tableBytes) / MiB + 1))
        return fail(message);
    if (!QDir().mkpath(staging))
        return fail(cannotWrite(staging, errno));
    if (!TableTriple::Copy(job.dbDir, table, staging, table))
        return fail(cannotWrite(staging + table, errno));

    std::map<int, TSpan> spans;
    try {
        TPVXDataSource ds;
        RecordSchema::Define(ds.DefFields());
        ds.SetDatabaseName(staging);
        ds.SetTableName(table);
        ds.Open();
        std::vector<TRecordRow> rows = ReadRecordRows(ds);
        std::vector<int64_t> dropped;
        spans = keptSpans(rows, job.rings, dropped);

        qint64 soundBytes = 0;
        for (const auto& [ch, span] : spans) {
            if (span.lastEnd - span.first + 1 > job.rings.Of(ch).capacity)
                return fail(QStringLiteral("%1 %2: %3")
                                .arg(translated("Channel"), QString::number(ch),
                                     translated("the rows of the day do not fit its ring")));
            soundBytes += span.Bytes();
        }
        if (!DriveCheck::Examine(job.backupRoot, false, &message, double(soundBytes) / MiB + 1))
            return fail(message);

        for (const auto& [ch, span] : spans) {
            const QString file = staging + QString::number(ch) + QStringLiteral(".pkc");
            const TRingState::TCopy copy = job.rings.CopyOut(ch, span.first, span.Bytes(), file);
            if (!copy.ok)
                return fail(copy.error);
            // Whole records, as in the ring: the backup day's file is read as a ring of its own size.
            if (copy.bytes < span.Bytes()) {
                QFile sound(file);
                if (!sound.resize(span.Bytes()))
                    return fail(cannotWrite(file, errno));
            }
            out.soundBytes += span.Bytes();
            ++out.channels;
        }

        // Packing goes on meanwhile: a row whose sound the ring overwrote while it was copied is dropped too (the
        // sound file keeps its place, so the positions of the others stay right).
        if (job.ringsAfterCopy) {
            std::vector<int64_t> late;
            keptSpans(rows, job.ringsAfterCopy(), late);
            dropped.insert(dropped.end(), late.begin(), late.end());
        }
        const std::set<int64_t> droppedSet(dropped.begin(), dropped.end());
        dropped.assign(droppedSet.begin(), droppedSet.end());

        DataLock lock(ds.Mutex());
        TField* startPos = ds.StoredFields().FieldByName(QStringLiteral("StartPos"));
        for (const TRecordRow& r : rows) {
            if (droppedSet.count(int64_t(r.recNo)))
                continue;
            ds.LoadRecord(r.recNo);
            startPos->SetValue(int32_t(r.startPos - spans[r.channel].first));
            ++out.rowsKept;
        }
        if (!dropped.empty())
            ds.DeleteRecords(dropped);
        out.rowsDropped = int(dropped.size());
        ds.Flush();
        ds.Close();
    } catch (const EDbError& e) {
        return fail(e.Message());
    }
    // The safety copy the database window restores a damaged table from.
    if (!TableTriple::Copy(staging, table, staging + QStringLiteral("Safe/"), table))
        return fail(cannotWrite(staging + QStringLiteral("Safe/"), errno));

    // Into place: an earlier backup of the day is replaced only by a complete new one.
    const QString previous = job.backupRoot + StagingPrefix + job.day.toString(Qt::ISODate) + QStringLiteral(".old/");
    const QString finalNoSlash = out.folder.chopped(1);
    if (QFileInfo::exists(previous))
        DeleteTree(previous);
    if (QFileInfo::exists(finalNoSlash) && !QDir().rename(finalNoSlash, previous.chopped(1)))
        return fail(cannotWrite(out.folder, errno));
    if (!QDir().rename(staging.chopped(1), finalNoSlash)) {
        const int error = errno;
        QDir().rename(previous.chopped(1), finalNoSlash);
        return fail(cannotWrite(out.folder, error));
    }
    DeleteTree(previous);
    out.status = TBackupOutcome::Status::Done;
    return out;
}
