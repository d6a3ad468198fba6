#include "db/TZnEdTbl.h"

#include "db/DbErrors.h"
#include "db/RecordSchema.h"
#include "db/TPVXDataSource.h"
#include "db/TableTriple.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

QString TZnEdTbl::DayTableName(const QDate& day)
{
    return RecordSchema::DayTableName(day);
}

bool TZnEdTbl::CopyTriple(const QString& sf, const QString& st, const QString& df, const QString& dt)
{
    return TableTriple::Copy(sf, st, df, dt);
}

void TZnEdTbl::DeleteTriple(const QString& folder, const QString& tableName)
{
    TableTriple::Delete(folder, tableName);
}

qint64 TZnEdTbl::TripleSize(const QString& folder, const QString& tableName)
{
    return TableTriple::Size(folder, tableName);
}

QString TZnEdTbl::folder() const
{
    return DataSource() ? DataSource()->DatabaseName() : QString();
}

QString TZnEdTbl::tableName() const
{
    if (!DataSource())
        return QString();
    const QString name = DataSource()->TableName();
    return QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".cds") : name;
}

bool TZnEdTbl::tableExists() const
{
    return DataSource() && QFileInfo::exists(folder() + tableName());
}

void TZnEdTbl::raise(const TNotifyEvent& event)
{
    if (event)
        event(this);
}

void TZnEdTbl::DoBeforePost()
{
    // The cursor's own BeforePost belongs to the copy counter.
    if (Copy1_On && ++copy1Counter_ >= Copy1_T) {
        copy1Counter_ = 0;
        MakeCopy1();
    }
    if (Copy2_On && ++copy2Counter_ >= Copy2_N) {
        copy2Counter_ = 0;
        MakeCopy2();
    }
}

void TZnEdTbl::SaveCopies()
{
    if (!tableExists())
        return;
    if (Copy1_On)
        CopyTriple(folder(), tableName(), folder() + DirSafe, tableName());
    if (Copy2_On)
        CopyTriple(folder(), tableName(), folder() + DirReAnim, tableName());
}

void TZnEdTbl::MakeCopy1()
{
    if (!Active())
        return;
    DataLock lock(DataSource()->Mutex());
    DataSource()->Flush();
    if (CopyTriple(folder(), tableName(), folder() + DirSafe, tableName()))
        raise(ZnCopy1);
    else if (ZnCopyFailed)
        ZnCopyFailed(this, 1);
}

void TZnEdTbl::MakeCopy2()
{
    if (!DataSource() || !DataSource()->Active())
        return;
    DataLock lock(DataSource()->Mutex());
    DataSource()->Flush();
    if (CopyTriple(folder(), tableName(), folder() + DirReAnim, tableName()))
        raise(ZnCopy2);
    else if (ZnCopyFailed)
        ZnCopyFailed(this, 2);
}

void TZnEdTbl::RestoreFromCopy1()
{
    if (!DataSource())
        return;
    if (!tableExists())
        SaveCopies();
    CopyTriple(folder() + DirSafe, tableName(), folder(), tableName());
    raise(ZnRest1);
}

void TZnEdTbl::RestoreFromCopy2()
{
    if (!DataSource())
        return;
    CopyTriple(folder() + DirReAnim, tableName(), folder(), tableName());
    raise(ZnRest2);
}

bool TZnEdTbl::openDayStep(bool create, const QDate& day)
{
    TPVXDataSource* ds = DataSource();
    // The cursor is closed before its source, and the source before its table name changes;
    // opening goes in the reverse order. When the step returns false, both stay closed with the
    // source already pointing at the day.
    SetActive(false);
    ds->SetActive(false);
    ds->SetTableName(DayTableName(day));
    if (!tableExists()) {
        if (!create)
            return false;
        SaveCopies();
    }
    ds->SetActive(true);
    SetActive(true);
    return true;
}

namespace {
// Something at a table's path that is neither a file nor a link: a folder, a FIFO, a device.
bool IsNoFile(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isSymLink() && !info.isFile();
}
} // namespace

// Moves what is at the path into Damaged/ whole, under a name of its own there: a folder, a FIFO or a device
// is someone's, and neither copying nor removing it is the program's to do.
bool TZnEdTbl::moveIntoDamaged(const QString& path)
{
    const QString aside = folder() + DamagedFolderName();
    QDir().mkpath(aside);
    const QString name = QFileInfo(path).fileName();
    QString target = aside + name;
    for (int n = 1; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = aside + name + QStringLiteral(".%1").arg(n);
    return QDir().rename(path, target);
}

bool TZnEdTbl::OpenDay(bool create, const QDate& day)
{
    if (!DataSource())
        return false;
    try {
        return openDayStep(create, day);
    } catch (const EDbError&) {
        // A table opened for reading only (another recorder's) is never repaired from here.
        if (DataSource()->ReadOnly())
            throw;
    }
    Close();
    // A table that is no file goes aside whole, so that its copies can take its place.
    const QString table = DataSource()->FullPath();
    if (IsNoFile(table))
        moveIntoDamaged(table);
    // What did not open is kept aside before the copies replace it.
    if (tableExists())
        CopyTriple(folder(), tableName(), folder() + DamagedFolderName(), tableName());
    // A damaged map beside a sound table: the map is rebuilt from the table, which keeps every row (a copy
    // would lose the rows since it was made).
    const QString map = DataSource()->MapPath();
    if (tableExists() && (QFileInfo::exists(map) || QFileInfo(map).isSymLink())
        && (IsNoFile(map) ? moveIntoDamaged(map) : QFile::remove(map))) {
        try {
            const bool opened = openDayStep(create, day);
            raise(ZnMapRebuilt);
            return opened;
        } catch (const EDbError&) {
        }
        Close();
    }
    RestoreFromCopy1();
    try {
        return openDayStep(create, day);
    } catch (const EDbError&) {
    }
    Close();
    RestoreFromCopy2();
    try {
        return openDayStep(create, day);
    } catch (const EDbError&) {
    }
    Close();
    // The copies as they were are kept too: the last stage refreshes them from the table.
    CopyTriple(folder() + DirSafe, tableName(), folder() + DamagedFolderName() + DirSafe, tableName());
    CopyTriple(folder() + DirReAnim, tableName(), folder() + DamagedFolderName() + DirReAnim, tableName());
    SaveCopies();
    raise(ZnRest0);
    try {
        return openDayStep(create, day);
    } catch (const EDbError&) {
        if (!create)
            throw;
    }
    // The table and both copies are damaged: the day goes on in a new table (the damaged files are in
    // Damaged/), so that the rows from now on are written.
    Close();
    DeleteTriple(folder(), tableName());
    DeleteTriple(folder() + DirSafe, tableName());
    DeleteTriple(folder() + DirReAnim, tableName());
    const bool opened = openDayStep(create, day);
    raise(ZnNewTable);
    return opened;
}

bool TZnEdTbl::SetDay(const QDate& day)
{
    if (!DataSource())
        return false;
    DataSource()->SetTableName(DayTableName(day));
    if (!tableExists())
        SaveCopies();
    return true;
}

bool TZnEdTbl::EnsureTable()
{
    TPVXDataSource* ds = DataSource();
    if (!ds)
        return false;
    if (!tableExists()) {
        DataLock lock(ds->Mutex());
        // Without definitions of its own, the new table takes its structure from the stored
        // fields. They are taken over before the source is closed and reopened.
        if (ds->DefFields().Count() == 0 && ds->StoredFields().Count() > 0)
            ds->SetDefFields(ds->StoredFields());
        ds->SetActive(false);
        ds->SetActive(true);
    }
    return true;
}

void TZnEdTbl::DeleteDayFiles()
{
    if (!DataSource())
        return;
    DeleteTriple(folder(), tableName());
    DeleteTriple(folder() + DirSafe, tableName());
    DeleteTriple(folder() + DirReAnim, tableName());
    raise(ZnDelFiles);
}

void TZnEdTbl::Close()
{
    try {
        SetActive(false);
    } catch (...) {
    }
}
