#include "browser/Tfrm_SvDbGr.h"

#include "config/Cfg.h"
#include "config/TRegDisp.h"
#include "db/RecordSchema.h"
#include "db/TableTriple.h"
#include "i18n/TDict.h"
#include "pack/Tfrm_SvPack.h"
#include "shell/journal/Journal.h"
#include "shell/kernel/TZnIniFile.h"
#include "shell/notify/ErrorNotifier.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>

#include <algorithm>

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
                  TWindowBounds{.SaveSize = true,
                                .SavePos = true,
                                .SaveVisible = true,
                                .Left = 112,
                                .Top = 0,
                                .Width = 440,
                                .Height = 394,
                                .Visible = false},
                  TWindowEvents{.CompleteIni = true, .CompleteLoad = true, .Dflt = true, .Load = true, .Save = true},
                  parent)
{
    ShowStatus(QStringLiteral("Init"));
    SelectedDate = QDate::currentDate();
    RecordSchema::Define(ds_Main.DefFields());
    tbl_Gr.SetDataSource(&ds_Main);
    tbl_Gr.ZnRest0 = [this](TZnEdTbl* t) { TableRecovered(0, t->DataSource()->TableName()); };
    tbl_Gr.ZnRest1 = [this](TZnEdTbl* t) { TableRecovered(1, t->DataSource()->TableName()); };
    tbl_Gr.ZnRest2 = [this](TZnEdTbl* t) { TableRecovered(2, t->DataSource()->TableName()); };
}

bool Tfrm_SvDbGr::OpenDay(const QDate& day, bool create)
{
    const QString name = TZnEdTbl::DayTableName(day);
    // The pack pipeline holds today's table open already: the list joins it.
    if (ds_Main.Active() && ds_Main.TableName() == name && ds_Main.DatabaseName() == Cfg.DB_Dir) {
        tbl_Gr.SetActive(true);
        return true;
    }
    tbl_Gr.Close();
    ds_Main.SetActive(false);
    ds_Main.SetDatabaseName(Cfg.DB_Dir);
    ds_Main.SetReadOnly(ClientMode);
    QDir().mkpath(Cfg.DB_Dir);
    return tbl_Gr.OpenDay(create, day);
}

void Tfrm_SvDbGr::RefreshView(bool onlyIfAuto)
{
    if (onlyIfAuto && !AutoRefresh)
        return;
    if (tbl_Gr.Active()) {
        tbl_Gr.SetFilterText(ViewFilterText());
        tbl_Gr.SetFiltered(true);
    }
    Q_EMIT ViewRefreshRequested();
}

void Tfrm_SvDbGr::SetChannelFilter(int entry)
{
    ChannelFilter = entry > 0 ? QStringLiteral("Chanel=%1").arg(entry) : QString();
    RefreshView(false);
}

QString Tfrm_SvDbGr::ViewFilterText() const
{
    return ChannelFilter + QLatin1Char(';') + TimeFilter + QLatin1Char(';');
}

void Tfrm_SvDbGr::TableRecovered(int copy, const QString& tableName)
{
    WriteLine(QStringLiteral("Recover the copy-%1 DB: ").arg(copy) + tableName);
    if (copy != 1 && copy != 2)
        return;
    const QString dayState = Cfg.DB_Dir + TableTriple::BaseName(tableName) + QStringLiteral(".PAR");
    const QString state = Tfrm_SvPack::StateFileName();
    if (QFile::exists(dayState)) {
        QFile::remove(state);
        if (!QFile::copy(dayState, state))
            ShowErrorAndJournal(QStringLiteral("Recover"),
                                QStringLiteral("cannot copy \"%1\" to \"%2\"").arg(dayState, state));
    }
    if (Tfrm_SvPack* pack = Tfrm_SvPack::Instance())
        pack->LoadState();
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
    // The copy policy of the packing cursor.
    if (Tfrm_SvPack* pack = Tfrm_SvPack::Instance()) {
        TZnEdTbl& t = pack->PackTable();
        t.Copy1_On = Cfg.DBCopy1_On;
        t.Copy1_T = std::max(1, Cfg.DBCopy1_T);
        t.Copy2_On = Cfg.DBCopy2_On;
        t.Copy2_N = std::max(1, Cfg.DBCopy2_N);
    }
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
            PrevBufPath[c] =
                ini->ReadString(ServerSection, QStringLiteral("PrevBufPath") + QString::number(c), QString());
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
        ini->WriteStrings(GridSection,
                          {{QStringLiteral("sortByInd"), QString::number(SortIndex)},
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
    tbl_Gr.Close();
}

void Tfrm_SvDbGr::CompleteIni()
{
    ShowStatus(Dict().Translate(QStringLiteral("Packing is stoped")));
    try {
        OpenDay(SelectedDate, true);
    } catch (const std::exception& e) {
        ShowErrorAndJournal(QStringLiteral("OpenStartView"), QString::fromUtf8(e.what()));
    }
    ApplySettings();
    Tfrm_SvPack* pack = Tfrm_SvPack::Instance();
    if (pack && pack->PackingOn && !ClientMode)
        pack->SwitchPackingOn();
}
