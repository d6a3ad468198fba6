#pragma once
// IPackControl: what the database window and the client mode may ask of the pack pipeline: start and stop its
// thread, and read the pack state again after its file was replaced. The pack pipeline implements it; the
// program registers it with the recording store. User-interface thread only.

class QDate;

class IPackControl {
public:
    virtual ~IPackControl() = default;
    // The stored packing switch ("Start" of "Cfg.Pack").
    virtual bool PackingWanted() const = 0;
    // Turns packing on and starts the thread (nothing when it runs).
    virtual void SwitchPackingOn() = 0;
    // Turns packing off and stops the thread, waiting for it (events keep being dispatched); then closes the
    // day table, so nothing appends through the main data source any more.
    virtual void StopPackingAndClose() = 0;
    // Reads "Pack.PAR" again (the database folder changed, or the file was replaced).
    virtual void ReloadState() = 0;
    // Opens the day's table for appending (the run came back to its own folders).
    virtual bool OpenDayTable(const QDate& day) = 0;
};
