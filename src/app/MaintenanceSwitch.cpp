#include "app/MaintenanceSwitch.h"

#include "platform/autostart/Autostart.h"
#include "shell/Tfrm_SvMain.h"
#include "kernel/TCApp.h"
#include "kernel/TCFile.h"
#include "kernel/TCStr.h"

TMaintenanceSwitch ParseMaintenanceSwitch(const QStringList& args)
{
    // Upper-casing makes the comparisons ignore case: "-inst" gives Inst, while "-INSTALL" equals
    // none of the names and gives None.
    const QString arg = TCStr::CommandArgument(args).toUpper();
    if (arg == QLatin1String("-INST"))
        return TMaintenanceSwitch::Inst;
    if (arg == QLatin1String("-UNINST"))
        return TMaintenanceSwitch::Uninst;
    if (arg == QLatin1String("-AUTORUN_ON"))
        return TMaintenanceSwitch::AutorunOn;
    if (arg == QLatin1String("-AUTORUN_OFF"))
        return TMaintenanceSwitch::AutorunOff;
    if (arg == QLatin1String("-RESTORE"))
        return TMaintenanceSwitch::Restore;
    return TMaintenanceSwitch::None;
}

QStringList UnknownSwitchWarnings(const QStringList& args)
{
    QStringList warnings;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!a.startsWith(QLatin1Char('-')) || a.startsWith(QLatin1String("--")))
            continue;
        if (i == 0 && ParseMaintenanceSwitch({a}) != TMaintenanceSwitch::None)
            continue;
        if (a.left(10).toUpper() == QLatin1String("-EMBEDDING"))
            continue;
        warnings
            << QStringLiteral("\"%1\" is no switch; it is taken as part of the file name of a normal start").arg(a);
    }
    return warnings;
}

QString PasswordServerFile()
{
    return TCApp::ExePath() + QStringLiteral("zn_o");
}

QString CallerIdServerFile()
{
    return TCApp::ExePath() + QStringLiteral("nuv_o");
}

void RunMaintenanceSwitch(TMaintenanceSwitch sw)
{
    switch (sw) {
    case TMaintenanceSwitch::None: break;
    case TMaintenanceSwitch::Inst:
        TCFile::Run(PasswordServerFile(), {QStringLiteral("/REGSERVER")});
        TCFile::Run(CallerIdServerFile(), {QStringLiteral("/REGSERVER")});
        break;
    case TMaintenanceSwitch::Uninst:
        TCFile::Run(PasswordServerFile(), {QStringLiteral("/UNREGSERVER")});
        TCFile::Run(CallerIdServerFile(), {QStringLiteral("/UNREGSERVER")});
        Autostart::AutorunOff();
        break;
    case TMaintenanceSwitch::AutorunOn: Autostart::AutorunOn(TCApp::ExeName()); break;
    case TMaintenanceSwitch::AutorunOff: Autostart::AutorunOff(); break;
    case TMaintenanceSwitch::Restore: Tfrm_SvMain::WriteRestoreRequest(true); break;
    }
}
