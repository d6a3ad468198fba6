#pragma once
// The one-shot maintenance switches of the recorder's command line ("-INST", "-UNINST", "-AUTORUN_ON",
// "-AUTORUN_OFF", "-RESTORE"). Only the first argument is looked at, upper-cased and compared as a whole.

#include <QString>
#include <QStringList>

enum class TMaintenanceSwitch { None, Inst, Uninst, AutorunOn, AutorunOff, Restore };

// The switch named by the first argument (rebuilt like a file argument), or None for a normal start.
TMaintenanceSwitch ParseMaintenanceSwitch(const QStringList& args);

// Warnings for one-dash arguments that are neither a maintenance switch (first argument) nor "-EMBEDDING": such
// an argument still counts as part of the command line's file name.
QStringList UnknownSwitchWarnings(const QStringList& args);

// Performs the switch: registers or unregisters the password and caller-ID servers (started from the executable's folder,
// not waited for), writes or removes the autostart entry, or writes the restore request. Failures are not
// reported, as the installer that runs these does not look at them.
void RunMaintenanceSwitch(TMaintenanceSwitch sw);

// The password server's executable beside this one.
QString PasswordServerFile();
// The caller-ID server's executable beside this one.
QString CallerIdServerFile();
