#pragma once
// Gives the settings dialog's core the operations of the windows that own the values it edits. The views of
// the windowed program add their own (relayout, tray) on top.

class TRecorderCore;
class Tfrm_SvOpt;

void WireSettingsCore(TRecorderCore& core, Tfrm_SvOpt& opt);

// The process priority class of the settings (0 normal, 1 high, 2 real-time as the highest the user may
// have): a nice value for the whole process. A refusal by the system (no right to raise the priority) is
// written to the journal; the setting stays.
bool ApplyProcessPriority(int appClass);
