#pragma once
// The windows of the windowed program, attached to the core objects once these exist and before the
// configuration store starts (TRunOptions::AttachViews): the main bar (it shows itself when the configuration
// is loaded), the journal window (shown from the database window), the find comment dialog and the database
// window (shown from the bar's "Database"), the player, record export, "Play" and "&CallerID", the maintenance
// windows, the pack tuning window, client mode's questions and the buffer initialisation's progress. The core
// frees them (TRecorderCore::AdoptView) before the core objects.

class QCoreApplication;
class TRecorderCore;
struct TRunOptions;

void AttachRecorderViews(TRecorderCore& core);

// The windowed program's run: the views attached as above, the configuration store's start-up questions (first
// language, missing configuration file) as dialogs, and a refused start shown in a box of its own (no window
// exists yet then).
int RunWindowedRecorder(QCoreApplication& app, TRunOptions options);
