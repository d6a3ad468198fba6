#pragma once
// The recorder's settings as a reader of its files needs them (the command-line tool, the web service): the
// database folder, the channel count and the packed rings, from a configuration file.

#include <QString>

// Fills the settings record (Cfg) and the run's folders (RunFolders) from configFile: the recorder's defaults for
// everything, then DB_Dir and nChnl of the main section and the rings of [Cfg.smpCBPath] / [Cfg.smpCBRecs]. A
// missing file leaves the defaults.
void LoadReaderSettings(const QString& configFile);
