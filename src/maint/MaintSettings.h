#pragma once
// The settings of the maintenance runs, read and written by their windows' dispatchers and read by the
// command-line tool from the same configuration file.
//
//   [Cfg.BackUp]       BkUpDir (the backup root), AutoBkUp_On, tm_AutoBkUp, ArcDir (the archive folder)
//   [Cfg.DB_Revision]  RevDeep (days examined), tm_revDB (time of the nightly revision)
//
// A stored folder is taken up to its last separator, so it must end with one ("/srv/BkUp/" stays, "/srv/BkUp"
// gives "/srv/"); an empty one gives the folder inside the application home.

#include <QString>
#include <QTime>

class TZnIniFile;

struct TBackupSettings {
    QString BkUpDir;
    bool AutoBkUp_On = false;
    QTime tm_AutoBkUp{0, 10, 0};

    void Defaults();
    void Load(const TZnIniFile& ini);
    void Save(TZnIniFile& ini) const;
};

struct TArchiveSettings {
    QString ArcDir;

    void Defaults();
    void Load(const TZnIniFile& ini);
    void Save(TZnIniFile& ini) const;
};

struct TRevisionSettings {
    int RevDeep = 30;
    QTime tm_revDB{3, 0, 0};

    void Defaults();
    void Load(const TZnIniFile& ini);
    void Save(TZnIniFile& ini) const;
};

// The folder a stored value names (see above); defaultFolder when nothing is left.
QString StoredFolder(const QString& stored, const QString& defaultFolder);
