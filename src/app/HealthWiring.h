#pragma once
// Gives the health core (Tfrm_SvHealth) what it watches outside capture: the recording modes, the main
// window's inactivity time, the switch's state events, and every few minutes the storage facts (the rings'
// pack positions and capacities, the database and backup folders, the last day backed up) for the forecast,
// with the pack queue as a published figure.

class TRecorderCore;

void WireHealth(TRecorderCore& core);
