#include "config/ReaderSettings.h"

#include "config/Cfg.h"
#include "kernel/TZnIniFile.h"

#include <algorithm>

void LoadReaderSettings(const QString& configFile)
{
    CfgDefaults();
    const TZnIniFile ini(configFile);
    const QString single = QLatin1String(CfgMainSection);
    EditRunFolders([&ini, &single](TRunFolders& f) {
        QString db = ini.ReadString(single, QStringLiteral("DB_Dir"), f.dbDir);
        if (!db.isEmpty() && !db.endsWith(QLatin1Char('/')))
            db += QLatin1Char('/');
        if (!db.isEmpty())
            f.dbDir = db;
        f.channels = std::clamp(ini.ReadInteger(single, QStringLiteral("nChnl"), f.channels), 1, MaxChannels);
        for (int c = 1; c <= MaxChannels; ++c) {
            const auto i = size_t(c);
            const QString key = QString::number(c);
            f.rings[i] = ini.ReadString(QStringLiteral("Cfg.smpCBPath"), key, f.rings[i]);
            f.ringRecords[i] = std::max(1, ini.ReadInteger(QStringLiteral("Cfg.smpCBRecs"), key, f.ringRecords[i]));
        }
    });
}
