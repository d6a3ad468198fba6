#pragma once
// The table cursor of the recordings tables: keeps two rolling safety copies of the table it writes to
// (copy 1 in DirSafe, copy 2 in DirReAnim, both inside the table's folder), opens day tables by date,
// restores a day table from its copies when it does not open, and deletes a day's files.

#include "db/TPVXTable.h"

#include <QDate>
#include <QString>
#include <functional>

class TZnEdTbl : public TPVXTable {
public:
    using TNotifyEvent = std::function<void(TZnEdTbl* sender)>;

    QString DirSafe = QStringLiteral("Safe/");
    QString DirReAnim = QStringLiteral("ReAnim/");
    int Copy1_T = 10; // posts between two copy-1 refreshes
    int Copy2_N = 100; // posts between two copy-2 refreshes
    bool Copy1_On = true;
    bool Copy2_On = false;
    // ZnCopy1 / ZnCopy2: a safety copy was made (raised only when every file of it was copied).
    TNotifyEvent ZnCopy1, ZnCopy2, ZnRest1, ZnRest2, ZnRest0, ZnDelFiles;
    // A safety copy (1 or 2) could not be made: the copy folder keeps what it had.
    std::function<void(TZnEdTbl* sender, int copy)> ZnCopyFailed;
    // The day table opened once its damaged record map was rebuilt from it (the map is kept in Damaged/).
    TNotifyEvent ZnMapRebuilt;
    // The day table, copy 1 and copy 2 were all damaged: a new, empty table was made for the day (the
    // damaged files are kept in Damaged/, the copies in Damaged/Safe/ and Damaged/ReAnim/).
    TNotifyEvent ZnNewTable;

    int Copy1Counter() const { return copy1Counter_; }
    int Copy2Counter() const { return copy2Counter_; }

    static QString DayTableName(const QDate& day);
    static bool CopyTriple(const QString& sourceFolder, const QString& sourceTable, const QString& destFolder,
                           const QString& destTable);
    static void DeleteTriple(const QString& folder, const QString& tableName);
    static qint64 TripleSize(const QString& folder, const QString& tableName);

    // Copies the table's three files into the enabled copy folders (no flush, no event). Nothing is copied
    // while the table file itself is missing, so left-over map or pack-state files never replace good copies.
    void SaveCopies();
    void MakeCopy1();
    void MakeCopy2();
    void RestoreFromCopy1();
    void RestoreFromCopy2();
    // Opens the day's table (creating it when create is set), rebuilding its record map from it, then
    // recovering it from copy 1, then copy 2, when it does not open; when create is set and nothing opens,
    // a new table is made for the day (ZnNewTable). False when the table does not exist and may not be created. The last failure reaches
    // the caller. The files of a table that failed to open are kept in "Damaged/" first.
    bool OpenDay(bool create, const QDate& day);
    // Points the data source at the day's table (reopening it when it was open).
    bool SetDay(const QDate& day);
    // Creates the data source's table anew when its file is missing, and opens it.
    bool EnsureTable();
    // Deletes the day's files in the database folder and both copy folders.
    void DeleteDayFiles();
    // Deactivates the cursor, ignoring any error.
    void Close();

    // The journal line of ZnNewTable, and its English form ("%1" the table, "%2" the folder of damaged files);
    // a caller that writes in the user's language passes the form's translation.
    static QString NewTableForm()
    {
        return QStringLiteral("The table %1 and its copies are damaged: a new table is started for the day "
                              "(the damaged files are kept in %2)");
    }
    static QString NewTableText(const QString& tableName, const QString& form = NewTableForm())
    {
        return QString(form).arg(tableName, DamagedFolderName());
    }
    // The journal line of ZnMapRebuilt, and its English form (as above).
    static QString MapRebuiltForm()
    {
        return QStringLiteral(
            "Recover the record map of DB: %1 (rebuilt from the table; the damaged map is kept in %2)");
    }
    static QString MapRebuiltText(const QString& tableName, const QString& form = MapRebuiltForm())
    {
        return QString(form).arg(tableName, DamagedFolderName());
    }

    // The folder where the files of a table that would not open are kept.
    static QString DamagedFolderName() { return QStringLiteral("Damaged/"); }

protected:
    void DoBeforePost() override;

private:
    bool moveIntoDamaged(const QString& path);

    int copy1Counter_ = 0;
    int copy2Counter_ = 0;

    bool openDayStep(bool create, const QDate& day);
    QString folder() const;
    QString tableName() const;
    bool tableExists() const;
    void raise(const TNotifyEvent& event);
};
