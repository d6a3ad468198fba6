#include "browser/Tfrm_SvDbGr.h"

#include "config/Cfg.h"
#include "config/TRegDisp.h"
#include "shell/kernel/TZnIniFile.h"

#include <QList>
#include <QPair>

namespace {

const QString GridSection = QStringLiteral("Cfg.DB_Gr");
const QString ModeSection = QStringLiteral("Cfg.DB_Mode");
const QString ServerSection = QStringLiteral("Server");
const QString MenuBarName = QStringLiteral("pnl_Menu");

QString boolText(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

Tfrm_SvDbGr::Tfrm_SvDbGr(QObject* parent)
    : TWindowCore(QStringLiteral("frm_SvDbGr"),
                  TWindowBounds{.SaveSize = true, .SavePos = true, .SaveVisible = true,
                                .Left = 112, .Top = 0, .Width = 440, .Height = 394, .Visible = false},
                  TWindowEvents{.CompleteIni = true, .CompleteLoad = true, .Dflt = true, .Load = true, .Save = true},
                  parent)
{
    ShowStatus(QStringLiteral("Init"));
}

void Tfrm_SvDbGr::ShowStatus(const QString& text)
{
    status_ = text;
    Q_EMIT StatusChanged(text);
}

QString Tfrm_SvDbGr::Caption() const
{
    static const char* const modeNames[] = {"Main DataBase", "BackUp", "Archive"};
    const int mode = (DbMode >= 0 && DbMode <= 2) ? DbMode : 0;
    return QStringLiteral("Sorvane-VX - ") + QLatin1String(modeNames[mode]);
}

void Tfrm_SvDbGr::ApplySettings()
{
    Q_EMIT SettingsApplied();
}

void Tfrm_SvDbGr::CfgDflt()
{
    CfgDefaults();
}

void Tfrm_SvDbGr::CfgLoad(TRegDisp* sender)
{
    ::CfgLoad(sender);
    const TZnIniFile* ini = sender->Ini();
    if (ini) {
        SortIndex = ini->ReadInteger(GridSection, QStringLiteral("sortByInd"), 0); // 0..5 (SettingRanges)
        AutoRefresh = ini->ReadBool(GridSection, QStringLiteral("DB_AutoRefr_On"), true);
        ClientMode = ini->ReadBool(ServerSection, QStringLiteral("ClientMode"), false);
        ServerCfg = ini->ReadString(ServerSection, QStringLiteral("ServerCFG"), QString());
        for (int c = 1; c <= MaxChannels; ++c)
            PrevBufPath[c] = ini->ReadString(ServerSection, QStringLiteral("PrevBufPath") + QString::number(c), QString());
    }
    DbMode = 0;
    MenuBarVisible = sender->LoadBarVisible(MenuBarName, true);
    ApplySettings();
}

void Tfrm_SvDbGr::CfgSave(TRegDisp* sender)
{
    ::CfgSave(sender);
    TZnIniFile* ini = sender->Ini();
    if (ini) {
        ini->WriteStrings(GridSection, {{QStringLiteral("sortByInd"), QString::number(SortIndex)},
                                        {QStringLiteral("DB_AutoRefr_On"), boolText(AutoRefresh)}});
        ini->WriteInteger(ModeSection, QStringLiteral("DB_Mode"), DbMode);
        QList<QPair<QString, QString>> server;
        server.append({QStringLiteral("ClientMode"), boolText(ClientMode)});
        server.append({QStringLiteral("ServerCFG"), ServerCfg});
        for (int c = 1; c <= MaxChannels; ++c)
            server.append({QStringLiteral("PrevBufPath") + QString::number(c), PrevBufPath[c]});
        ini->WriteStrings(ServerSection, server);
    }
    sender->SaveBarVisible(MenuBarName, MenuBarVisible);
}

void Tfrm_SvDbGr::CompleteLoad()
{
    // The list cursor is closed here once the record database is attached.
}

void Tfrm_SvDbGr::CompleteIni()
{
    ShowStatus(QStringLiteral("Packing is stoped"));
    ApplySettings();
}
