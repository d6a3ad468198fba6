#pragma once
// The windows of the windowed program, attached to the core objects once these exist and before the
// configuration store starts (TRunOptions::AttachViews): the main bar (it shows itself when the configuration
// is loaded), the journal window (shown from the database window), the find comment dialog and the database
// window (shown from the bar's "Database"), the player, record export, "Play" and "&CallerID", the maintenance
// windows, the pack tuning window, client mode's questions and the buffer initialisation's progress. The core
// frees them (TRecorderCore::AdoptView) before the core objects.

class TRecorderCore;

void AttachRecorderViews(TRecorderCore& core);
