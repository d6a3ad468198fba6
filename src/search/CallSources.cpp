/*
 * Finds the tables the index reads, gives each a stamp that changes with its files, and turns
 * stored records into TCallRow values. List walks the database folder, the day folders of the
 * backup and the archive folder in that order; the paths it returns are what Stamp and ReadRows
 * take. ReadRows opens a data source of its own for a whole table, while ReadRow takes one record
 * from a source the caller has open. Both use TRowReader under the source's lock and turn database
 * errors into false with a message.
 */
#include "search/CallSources.h"

#include "kernel/CallLength.h"

#include "db/DbErrors.h"
#include "db/RecordSchema.h"
#include "db/TPVXDataSource.h"
#include "platform/files/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

QString TCallFolders::IndexPath() const
{
    // No separator is added here, so database must already end with one.
    return database + QStringLiteral("SvCalls.idx");
}

namespace CallSources {

namespace {

const QRegularExpression& dayName()
{
    static const QRegularExpression re(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d\\d$"));
    return re;
}

bool isDayTable(const QFileInfo& f)
{
    return f.isFile() && !f.isSymLink() && f.suffix().compare(QLatin1String("cds"), Qt::CaseInsensitive) == 0
        && dayName().match(f.completeBaseName()).hasMatch();
}

QString statText(const QString& path)
{
    const TFileStamp st = FileStampOf(path);
    if (!st.exists)
        return QStringLiteral("-");
    return QStringLiteral("%1:%2:%3").arg(st.size).arg(st.mtimeNs).arg(st.inode);
}

QString folderOf(const QString& folder)
{
    // cleanPath plus a slash would turn an empty name into "/", the root folder.
    if (folder.isEmpty())
        return {};
    return QDir::cleanPath(folder) + QLatin1Char('/');
}

} // namespace

std::vector<TCallTable> List(const TCallFolders& folders)
{
    std::vector<TCallTable> out;
    const QString db = folderOf(folders.database);
    if (!db.isEmpty()) {
        for (const QFileInfo& f : QDir(db).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
            if (isDayTable(f))
                out.push_back({TCallSourceKind::Main, db + f.fileName()});
    }
    const QString backup = folderOf(folders.backup);
    // When the backup folder is the database folder itself, it is not walked a second time.
    if (!backup.isEmpty() && backup != db) {
        for (const QFileInfo& d : QDir(backup).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (d.isSymLink() || !dayName().match(d.fileName()).hasMatch())
                continue;
            // A backup day lies in a folder of its own name, such as 03.15.24/03.15.24.cds.
            const QFileInfo table(d.filePath() + QLatin1Char('/') + d.fileName() + QStringLiteral(".cds"));
            if (isDayTable(table))
                out.push_back({TCallSourceKind::Backup, backup + d.fileName() + QLatin1Char('/') + table.fileName()});
        }
    }
    const QString archive = folderOf(folders.archive);
    if (!archive.isEmpty()) {
        const QFileInfo table(archive + RecordSchema::ArchiveTableName());
        if (table.isFile() && !table.isSymLink())
            out.push_back({TCallSourceKind::Archive, table.filePath()});
    }
    return out;
}

TCallSourceKind KindOf(const TCallFolders& folders, const QString& tablePath)
{
    const QFileInfo info(QDir::cleanPath(tablePath));
    const QString folder = info.absolutePath() + QLatin1Char('/');
    if (folder == folderOf(folders.database))
        return TCallSourceKind::Main;
    if (folder == folderOf(folders.archive) && info.fileName() == RecordSchema::ArchiveTableName())
        return TCallSourceKind::Archive;
    // A backup table lies one folder deeper, so the parent of its folder is compared.
    if (!folders.backup.isEmpty()
        && QFileInfo(info.absolutePath()).absolutePath() + QLatin1Char('/') == folderOf(folders.backup))
        return TCallSourceKind::Backup;
    return TCallSourceKind::Main;
}

QDate DayOfTable(const QString& tablePath)
{
    const QString base = QFileInfo(tablePath).completeBaseName();
    if (!dayName().match(base).hasMatch())
        return {};
    // Names are month, day, two-digit year: 03.15.24 gives 15 March 2024. Digits that form no
    // date, as in 13.40.24, give an invalid QDate.
    return QDate(2000 + base.mid(6, 2).toInt(), base.left(2).toInt(), base.mid(3, 2).toInt());
}

QString Stamp(const QString& tablePath)
{
    if (!QFileInfo(tablePath).isFile())
        return {};
    // Cuts the four characters of ".cds" to name the map file beside the table. A change of size,
    // time or inode in either file changes the stamp, and a missing map counts as "-".
    const QString map = tablePath.left(tablePath.size() - 4) + QStringLiteral(".dnx");
    return statText(tablePath) + QLatin1Char('/') + statText(map);
}

namespace {

// The fields of a call row in a table's stored records, found once per table.
class TRowReader {
public:
    // A missing field throws in field(), so the five pointers are never null once the reader
    // exists.
    explicit TRowReader(const TPVXDataSource& ds)
        : chanel_(field(ds, "Chanel"))
        , startTime_(field(ds, "StartTime"))
        , lenTime_(field(ds, "LenTime"))
        , comment_(field(ds, "Comment"))
        , telNo_(field(ds, "TelNo"))
    {
    }

    TCallRow Row(uint32_t recNo, const uint8_t* image) const
    {
        TCallRow r;
        r.recNo = recNo;
        r.channel = int(chanel_->NumberIn(image));
        r.startTime = startTime_->NumberIn(image);
        // Capped at one day, 86400 seconds, while still 64 bits wide, so that a huge stored length
        // cannot overflow the int.
        r.lenSeconds = int(std::min<qint64>(CallSeconds(lenTime_->NumberIn(image)), 86400));
        r.comment = textOf(comment_, image);
        r.telNo = textOf(telNo_, image);
        return r;
    }

private:
    const TField* chanel_;
    const TField* startTime_;
    const TField* lenTime_;
    const TField* comment_;
    const TField* telNo_;

    static const TField* field(const TPVXDataSource& ds, const char* name)
    {
        const TField* f = ds.StoredFields().FieldByName(QLatin1String(name));
        if (!f)
            throw EDataReadError(QStringLiteral("\"%1\" has no field \"%2\"").arg(ds.FullPath(), QLatin1String(name)));
        return f;
    }
    static QString textOf(const TField* f, const uint8_t* image)
    {
        const char* p = reinterpret_cast<const char*>(image + f->Offset);
        // A text that fills its field has no closing zero, so the search stops at FieldSize and
        // the whole width is taken.
        const void* zero = std::memchr(p, 0, f->FieldSize);
        const qsizetype n = zero ? static_cast<const char*>(zero) - p : qsizetype(f->FieldSize);
        return QString::fromUtf8(p, n).trimmed();
    }
};

} // namespace

bool ReadRow(TPVXDataSource& ds, uint32_t recNo, TCallRow& row, QString* error)
{
    try {
        DataLock lock(ds.Mutex());
        // row is assigned only after the record was decoded, so a failed read leaves it as it was.
        row = TRowReader(ds).Row(recNo, ds.RecordImages().At(recNo));
        return true;
    } catch (const EDbError& e) {
        if (error)
            *error = e.Message();
        return false;
    }
}

bool ReadRows(const QString& tablePath, std::vector<TCallRow>& rows, QString* error)
{
    rows.clear();
    try {
        TPVXDataSource ds;
        RecordSchema::OpenReadOnly(ds, tablePath);
        DataLock lock(ds.Mutex());
        const TRowReader reader(ds);
        const TMapList& entries = ds.RecordMap().Entries();
        const TPVXDataSource::Images images = ds.RecordImages();
        rows.reserve(entries.size());
        for (const TMapEntry& e : entries)
            rows.push_back(reader.Row(e.RecNo, images.At(e.RecNo)));
        // Runs after the last row is collected; if it throws a database error, the handler below
        // clears the rows, so that the caller does not get them with a false result.
        ds.CheckIntact();
        return true;
    } catch (const EDbError& e) {
        rows.clear();
        if (error)
            *error = e.Message();
        return false;
    } catch (const std::exception& e) {
        rows.clear();
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
}

} // namespace CallSources
