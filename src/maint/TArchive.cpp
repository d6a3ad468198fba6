/*
 * Copies a recording's sound out of its ring into a file of its own and adds a row for it to the
 * archive table. Open prepares the folder and the table, ItemOf reads a source row, and Add does
 * the archiving, opening the table itself when it is not open. A change of folder or of read-only
 * mode closes the table, so it has to be opened again before its rows can be shown.
 */
#include "maint/TArchive.h"

#include "drives/DriveCheck.h"
#include "db/DateTimeFormat.h"
#include "db/DbErrors.h"
#include "db/RecordSchema.h"
#include "i18n/TDict.h"
#include "pack/RecordExport.h"
#include "kernel/Journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TArchive::TArchive()
{
    RecordSchema::Define(ds_.DefFields());
    tbl_.SetDataSource(&ds_);
    tbl_.Copy1_On = true;
    tbl_.Copy1_T = 10;
    tbl_.Copy2_On = false;
}

// The two texts are compared as they stand. The table is closed while folder_ still names the old
// place and is not reopened here: Open or the next Add does that.
void TArchive::SetFolder(const QString& folder)
{
    if (folder == folder_)
        return;
    Close();
    folder_ = folder;
}

void TArchive::SetReadOnly(bool readOnly)
{
    if (readOnly == readOnly_)
        return;
    Close();
    readOnly_ = readOnly;
}

bool TArchive::Open(QString* error)
{
    Close();
    try {
        ds_.SetDatabaseName(folder_);
        ds_.SetTableName(RecordSchema::ArchiveTableName());
        ds_.SetReadOnly(readOnly_);
        if (!readOnly_ && !QDir().mkpath(folder_))
            throw EOpenCreateError(Dict().Translate(QStringLiteral("Cannot write")) + QStringLiteral(" \"") + folder_
                                   + QLatin1Char('"'));
        // error is left untouched here, which lets a caller tell a missing archive from a real
        // failure: Tfrm_SvArc::OpenArchive writes a journal line only for a non-empty text.
        if (readOnly_ && !QFileInfo::exists(folder_ + RecordSchema::ArchiveTableName()))
            return false;
        tbl_.EnsureTable();
        // EnsureTable opens only the table it creates: one that is there already (the recorder's, an earlier
        // run's) is opened as it stands.
        if (!ds_.Active())
            ds_.Open();
        return true;
    } catch (const EDbError& e) {
        if (error)
            *error = e.Message();
        Close();
        return false;
    }
}

// A database error from closing the data source is swallowed, because Close also runs in Open's
// catch block and in the destructor of Tfrm_SvArc, where another exception must not get out.
void TArchive::Close()
{
    tbl_.Close();
    try {
        ds_.Close();
    } catch (const EDbError&) {
    }
}

QString TArchive::SoundFileName(int channel, const QDateTime& moment)
{
    // 1 January 0001 itself counts as day 1. The three numbers are joined without padding or
    // separators, so a name cannot be split back with certainty.
    const qint64 days = QDate(1, 1, 1).daysTo(moment.date()) + 1;
    const qint64 ms = moment.time().msecsSinceStartOfDay();
    return QString::number(channel) + QString::number(days) + QString::number(ms) + QStringLiteral(".smp");
}

QString TArchive::SoundFileOf(const QString& smp) const
{
    TExportRow row;
    row.smp = smp;
    TExportPlaces places;
    places.dbMode = TDbMode::Archive;
    places.archiveFolder = folder_;
    const TExportSource source = ExportSourceOf(row, places);
    return source.ok ? source.path : QString();
}

TArchive::TItem TArchive::ItemOf(TPVXDataSource& ds, int64_t recNo)
{
    // The fields are read from the data source's own record after LoadRecord, so the lock is held
    // until all of them are copied into the item.
    DataLock lock(ds.Mutex());
    ds.LoadRecord(recNo);
    const TTableFields& f = ds.StoredFields();
    const auto value = [&f](const char* name) {
        const TField* field = f.FieldByName(QLatin1String(name));
        return field ? field->Value() : TVariant();
    };
    TItem item;
    int64_t n = 0;
    value("Chanel").ToInt64(n);
    item.channel = int(n);
    value("StartTime").ToDouble(item.startTime);
    value("LenTime").ToDouble(item.lenTime);
    item.comment = value("Comment").ToString();
    value("StartPos").ToInt64(n);
    item.startPos = n;
    value("LenPos").ToInt64(n);
    item.lenPos = n;
    return item;
}

// The checks return before any sound is written. Once CopyOut has succeeded there is a file, which
// the catch block removes again if adding the row throws a database error.
TArchive::TOutcome TArchive::Add(const TItem& item, const TRingState& rings, const QDateTime& now)
{
    TOutcome out;
    if (readOnly_) {
        out.message = Dict().Translate(QStringLiteral("The archive is read-only in client mode"));
        return out;
    }
    if (!TRingState::ValidChannel(item.channel)) {
        out.message = Dict().Translate(QStringLiteral("The row has no channel"));
        return out;
    }
    // A ring that has come round past the row holds other calls' sound where the row's was.
    if (!rings.SoundPresent(item.channel, item.startPos)) {
        out.message = Dict().Translate(QStringLiteral("The sound of the row is no longer in its channel's ring"));
        return out;
    }
    // LenPos counts ring records: 512 of them are 524288 bytes or 0.5 MB, so the drive check is
    // asked for 0.6 MB.
    const qint64 length = item.lenPos * TRingState::RecordBytes;
    if (!DriveCheck::Examine(folder_, false, &out.message, double(length) / 1048576.0 + 0.1))
        return out;
    if (!ds_.Active() && !Open(&out.message))
        return out;

    QDateTime moment = now;
    QString name = SoundFileName(item.channel, moment);
    // addMSecs carries over midnight, so the day number in the name moves on together with the
    // milliseconds.
    while (QFileInfo::exists(folder_ + name)) {
        moment = moment.addMSecs(1);
        name = SoundFileName(item.channel, moment);
    }
    const QString file = folder_ + name;
    // The copy appears whole or not at all. A ring that has not come round yet holds the newest recording's last
    // record only as far as its last block went: that much is the recording.
    const TRingState::TCopy copy = rings.CopyOut(item.channel, item.startPos, length, file);
    if (!copy.ok) {
        out.message = copy.error;
        return out;
    }

    try {
        ds_.BeginAppend();
        // The destructor calls EndAppend on an exception too, before the catch block is entered.
        // The guard is created only after BeginAppend has returned, so a BeginAppend that throws
        // is not followed by EndAppend.
        struct TEndAppend {
            TPVXDataSource& ds;
            ~TEndAppend() { ds.EndAppend(); }
        } endAppend{ds_};
        // Tfrm_SvArc::run closes the cursor after its batch but not the data source, so an active
        // ds_ does not mean an active tbl_.
        tbl_.SetActive(true);
        tbl_.Append();
        tbl_.SetFieldValue(QStringLiteral("Chanel"), int32_t(item.channel));
        tbl_.SetFieldValue(QStringLiteral("StartTime"), item.startTime);
        tbl_.SetFieldValue(QStringLiteral("LenTime"), item.lenTime);
        tbl_.SetFieldValue(QStringLiteral("Comment"), item.comment);
        tbl_.SetFieldValue(QStringLiteral("Smp"), name);
        tbl_.Post();
        ds_.Flush();
    } catch (const EDbError& e) {
        // Without its row nothing in the table would name the copied file, so it goes too.
        QFile::remove(file);
        out.message = e.Message();
        return out;
    }
    out.ok = true;
    out.soundFile = file;
    WriteLine(Dict().Translate(QStringLiteral("Send to Archive")) + QStringLiteral(" \"")
              + DateTimeFormat::Format(DateTimeFormat::RegionalShortDate() + QLatin1Char(' ')
                                           + DateTimeFormat::RegionalLongTime(),
                                       item.startTime)
              + Dict().Translate(QStringLiteral(" Channel-")) + QString::number(item.channel) + QLatin1Char('"'));
    return out;
}
