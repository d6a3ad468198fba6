#pragma once
// The maintenance windows of the windowed program: the statistics window and the revision's wait window.

class TRecorderCore;

// Creates the views over the maintenance cores and hands them to the core (which frees them).
void AttachMaintenanceViews(TRecorderCore& core);
