#pragma once
// TPackParts: what the pack pipeline works on, owned by the recording store (recorder/TRecordingStore.h): the
// hand-over it takes records from, the ledger it writes them down in, and the run mode (no rows in client mode).
// A pack pipeline made alone (tests, tools) keeps parts of its own (TOwnPackParts).

#include "capture/THandOver.h"
#include "config/RunMode.h"
#include "pack/TPackLedger.h"

struct TPackParts {
    THandOver& handOver;
    TPackLedger& ledger;
    const TRunMode& runMode;
};

// The parts held in one place, for an owner that keeps them together.
struct TOwnPackParts {
    THandOver handOver;
    TPackLedger ledger;
    TRunMode runMode;
    TPackParts Parts() { return {handOver, ledger, runMode}; }
};
