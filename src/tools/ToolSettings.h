#pragma once
// The recorder's settings as the commands that work on its files need them.

#include "tools/ToolCommand.h"

// Fills the settings record (Cfg) with the database folder, the channel count and the packed rings from the
// configuration file (--config, else the application home's Sorva_VX.CFQ; the recorder's defaults for what it
// does not hold). False (an error line, *exitCode set) when a file named on the command line is not there.
bool LoadPipelineSettings(const ToolArgs& parsed, const QString& command, int* exitCode);
