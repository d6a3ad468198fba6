#include "shell/Tfrm_SvMain.h"

#include "shell/journal/Journal.h"
#include "shell/kernel/TZnIniFile.h"
#include "platform/AppPaths.h"

namespace {
constexpr int TitleChars = 20;
}

TMainSettings::TMainSettings()
{
    for (int c = 1; c <= Channels; ++c) {
        Chnl_Title[c] = QStringLiteral("Channel-") + QString::number(c);
        chnl_On[c] = true;
    }
}

Tfrm_SvMain::Tfrm_SvMain(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("frm_SvMain"));
}

QString Tfrm_SvMain::tr_(const QString& text) const
{
    return Translate ? Translate(text) : text;
}

void Tfrm_SvMain::CfgDefaults()
{
    Settings = TMainSettings();
}

void Tfrm_SvMain::CfgLoad(const TZnIniFile& ini)
{
    const QString s = QLatin1String(Section);
    const TMainSettings d;
    Settings.formKind = ini.ReadInteger(s, QStringLiteral("formKind"), d.formKind);
    Settings.vx_OnTop = ini.ReadBool(s, QStringLiteral("vx_OnTop"), d.vx_OnTop);
    Settings.lvlKind = ini.ReadInteger(s, QStringLiteral("lvlKind"), d.lvlKind);
    Settings.TrayOn = ini.ReadBool(s, QStringLiteral("TrayOn"), d.TrayOn);
    Settings.InVisOn = ini.ReadBool(s, QStringLiteral("InVisOn"), d.InVisOn);
    Settings.NoAct_Min = ini.ReadFloat(s, QStringLiteral("NoAct_Min"), d.NoAct_Min);
    Settings.AnimIco_On = ini.ReadBool(s, QStringLiteral("AnimIco_On"), d.AnimIco_On);
    for (int c = 1; c <= TMainSettings::Channels; ++c) {
        const QString n = QString::number(c);
        Settings.Chnl_Title[c] = ini.ReadString(s, QStringLiteral("Chnl_Title") + n, d.Chnl_Title[c]).left(TitleChars);
        Settings.chnl_On[c] = ini.ReadBool(s, QStringLiteral("chnl_On") + n, d.chnl_On[c]);
    }
}

void Tfrm_SvMain::CfgSave(TZnIniFile& ini) const
{
    QList<QPair<QString, QString>> v;
    auto b = [](bool x) { return x ? QStringLiteral("1") : QStringLiteral("0"); };
    v.append({QStringLiteral("formKind"), QString::number(Settings.formKind)});
    v.append({QStringLiteral("vx_OnTop"), b(Settings.vx_OnTop)});
    v.append({QStringLiteral("lvlKind"), QString::number(Settings.lvlKind)});
    v.append({QStringLiteral("TrayOn"), b(Settings.TrayOn)});
    v.append({QStringLiteral("InVisOn"), b(Settings.InVisOn)});
    v.append({QStringLiteral("NoAct_Min"), TZnIniFile::FloatText(Settings.NoAct_Min)});
    v.append({QStringLiteral("AnimIco_On"), b(Settings.AnimIco_On)});
    for (int c = 1; c <= TMainSettings::Channels; ++c) {
        const QString n = QString::number(c);
        v.append({QStringLiteral("Chnl_Title") + n, Settings.Chnl_Title[c]});
        v.append({QStringLiteral("chnl_On") + n, b(Settings.chnl_On[c])});
    }
    ini.WriteStrings(QLatin1String(Section), v);
}

QString Tfrm_SvMain::RunLine(const QString& runText)
{
    return QStringLiteral("================== ") + runText + QStringLiteral(" ===================");
}

QString Tfrm_SvMain::ExitLine(const QString& exitText)
{
    return QStringLiteral("================== ") + exitText + QStringLiteral(" ===================");
}

void Tfrm_SvMain::CompleteIni()
{
    WriteLine(RunLine(tr_(QStringLiteral("Run"))));
}

void Tfrm_SvMain::Shutdown()
{
    if (closing_)
        return;
    closing_ = true;
    Q_EMIT ShuttingDown();
    WriteLine(ExitLine(tr_(QStringLiteral("Exit"))));
    Q_EMIT Closed();
}

QString Tfrm_SvMain::RestoreRequestFile()
{
    return AppPaths::AppHome() + QStringLiteral("Kelp.err");
}

void Tfrm_SvMain::WriteRestoreRequest(bool flag)
{
    TZnIniFile(RestoreRequestFile(), TZnIniFile::Kind::Generated).WriteBool(QStringLiteral("FuncState"), QStringLiteral("Restore"), flag);
}

bool Tfrm_SvMain::ReadRestoreRequest()
{
    return TZnIniFile(RestoreRequestFile()).ReadBool(QStringLiteral("FuncState"), QStringLiteral("Restore"), true);
}
