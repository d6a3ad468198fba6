#pragma once
// Tfrm_SvBuf: the buffer initialisation (core object; its window, a "Created:" percentage bar with "Cancel",
// attaches to the signals below).
//
// For one channel (the adjusted channel of the sound card settings) it makes the packed-cache file at its full
// size in advance ("Buffers initialization") or deletes it ("Delete buffers"), and has the channel's rows removed
// from the days the revision keeps, because they point into the old cache. Both run on the user-interface
// thread with the channel stopped and the worker threads stopped (so nothing packs into, or reads, the cache
// being replaced), and put the channel back in its recording mode afterwards. The file work and its failure
// rules are ChannelCache's: a failure is reported (Failed, journal) and leaves the old cache and the rows as
// they were.
//
// The recorder fills the hooks when it creates the core (the windows and threads they reach are not capture's).

#include "capture/ChannelCache.h"
#include "capture/RecMode.h"
#include "config/TWindowCore.h"

#include <QString>

#include <functional>

class Tfrm_SvBuf : public TWindowCore, public TOneInstance<Tfrm_SvBuf> {
    Q_OBJECT
public:
    explicit Tfrm_SvBuf(QObject* parent = nullptr);

    // ----- hooks -----
    std::function<TRecMode(int ch)> ChannelMode; // recording mode of a channel
    std::function<void(int ch, TRecMode mode)> SetChannelMode;
    std::function<void()> StopWorkers; // stop the worker threads and wait for them
    std::function<void()> StartWorkers; // restart those that ran
    std::function<void(const QString& text)> ShowStatus; // the database window's status line
    std::function<bool()> ClientMode; // browsing another recorder: nothing is changed
    std::function<bool(const QString& file, double requiredMB, QString* message)> CheckDisk;
    std::function<int(int ch, QStringList* problems)> DeleteRows; // the revision's removal of the channel's rows
    TAllocateStep Allocate; // how space is claimed (tests: a full disk)
    int PauseMs = 1000; // the pause after the journal line

    // The cache of the channel made anew at its full size; false when it was refused or failed (reported).
    bool InitChannelCache(int ch);
    // The cache of the channel deleted; false when it was refused or failed (reported).
    bool DeleteChannelCache(int ch);

    bool Busy() const { return busy_; }
    const TCacheOutcome& LastOutcome() const { return last_; }
    // The window's caption: the application title, " - " and "Buffers initialization" in the current language.
    static QString Caption();

Q_SIGNALS:
    // The window: shown with its caption, the bar moved (bytes claimed of the whole), the bar full, hidden.
    void Shown(const QString& caption);
    void Progress(qint64 done, qint64 whole);
    void Finished();
    void Hidden();
    // A failure the user must see (also journalled).
    void Failed(const QString& message);

private:
    enum class TOperation { Reserve, Delete };
    bool run(int ch, TOperation op);
    TCacheJob jobFor(int ch);

    bool busy_ = false;
    TCacheOutcome last_;
};
