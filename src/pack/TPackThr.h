#pragma once
// TPackThr: the body of the packing thread. Started by the worker thread manager (TTM::StartPacking) and run
// until its stop flag is seen at the top of a cycle; a stop asked during a pass lets the pass finish every
// channel first.
//
// Cycle: wait CycleTime milliseconds, show the time, read the stop flag, take a settings snapshot, then for
// channels 1..nChnl of the snapshot pack every record waiting (the form's PackNext) until the channel has none.
// While the form is in its retry pause after a storage failure, passes pack nothing. The thread reads neither
// the settings record nor a window's fields: only snapshots, the form's atomic CycleTime and the run mode.

class Tfrm_SvPack;

class TPackThr {
public:
    explicit TPackThr(Tfrm_SvPack* form)
        : form_(form)
    {
    }
    // Runs the cycle on the calling thread (the packing thread) until the stop flag is seen.
    void Run();

    // The thread priority of a PackThr_Prior value: 0 idle, 1 lowest, 2 below normal, 4 above normal,
    // 5 highest, 6 time critical, anything else normal.
    static int PriorityOf(int packThrPrior);

private:
    Tfrm_SvPack* form_;
};
