#include "config/ReaderSettings.h"

#include "config/Cfg.h"
#include "kernel/TZnIniFile.h"

#include <algorithm>

void LoadReaderSettings(const QString& configFile)
{
    CfgDefaults();
    const TZnIniFile ini(configFile);
    const QString single = QLatin1String(CfgMainSection);
    QString db = ini.ReadString(single, QStringLiteral("DB_Dir"), Cfg.DB_Dir);
    if (!db.isEmpty() && !db.endsWith(QLatin1Char('/')))
        db += QLatin1Char('/');
    if (!db.isEmpty())
        Cfg.DB_Dir = db;
    Cfg.nChnl = std::clamp(ini.ReadInteger(single, QStringLiteral("nChnl"), Cfg.nChnl), 1, MaxChannels);
    for (int c = 1; c <= MaxChannels; ++c) {
        const auto i = size_t(c);
        const QString key = QString::number(c);
        Cfg.smpCBPath[i] = ini.ReadString(QStringLiteral("Cfg.smpCBPath"), key, Cfg.smpCBPath[i]);
        Cfg.smpCBRecs[i] = std::max(1, ini.ReadInteger(QStringLiteral("Cfg.smpCBRecs"), key, Cfg.smpCBRecs[i]));
    }
}
