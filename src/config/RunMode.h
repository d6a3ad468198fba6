#pragma once
// TRunMode: whether this recorder records into its own folders or, in client mode, browses another recorder's,
// and which folders those are.
//
// The recording store owns the one flag of the run; the database window shows it as its "ClientMode", the pack
// pipeline adds no rows while it is set, and the voice activation switch records nothing.
//
// The folders of the run (database folder, channel count, packed rings) are one immutable snapshot, replaced
// whole: the configuration load, the settings dialog and client mode's transitions publish a new one; a reader
// takes the snapshot (TRunMode::Folders, or RunFolders) and keeps a consistent set for as long as it holds it,
// never a mix of an old and a new value. The folders belong to the run, not to one store: there is one
// publication per process, since the configuration loads and saves it and the tools read it without a store.
//
// Threads: the flag and the folders are set on the user-interface thread (the client mode's transitions, the
// configuration load, the settings dialog); both are read from any thread, without waiting on a writer longer
// than a pointer copy.

#include "kernel/Channels.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

// Indexed by channel number 1..MaxChannels (index 0 unused).
template <typename T> using ChannelArray = std::array<T, MaxChannels + 1>;

// The folders a run records into (or, in client mode, browses). Stored in the configuration file as "DB_Dir",
// "nChnl", [Cfg.smpCBPath] and [Cfg.smpCBRecs]; folder texts end with '/'.
struct TRunFolders {
    QString dbDir; // database folder
    qint32 channels = 0; // number of channels in use, as stored (a reader clamps it to its range)
    ChannelArray<QString> rings{}; // packed ring file per channel; its folder also holds .BUF and .PAR
    ChannelArray<qint32> ringRecords{}; // packed ring capacity in records of 1024 bytes

    bool operator==(const TRunFolders&) const = default;
};

// The snapshot now in use (any thread; never null).
std::shared_ptr<const TRunFolders> RunFolders();
// Publishes a new snapshot (the user-interface thread; readers holding the old one keep it unchanged).
void SetRunFolders(TRunFolders folders);
// Publishes a copy of the snapshot in use with `change` applied; edits exclude each other.
template <typename Change> void EditRunFolders(Change&& change);

enum class TRunModeKind {
    Local, // recording here: the configured folders, packing on
    Client, // browsing another recorder's database and packed rings, read-only
};

class TRunMode {
public:
    TRunMode() = default;
    TRunMode(const TRunMode&) = delete;
    TRunMode& operator=(const TRunMode&) = delete;

    TRunModeKind Kind() const { return client_.load() ? TRunModeKind::Client : TRunModeKind::Local; }
    bool IsClient() const { return client_.load(); }
    void Set(TRunModeKind kind) { client_.store(kind == TRunModeKind::Client); }

    // The folders of the run (RunFolders): the own ones, or the server's in client mode.
    std::shared_ptr<const TRunFolders> Folders() const { return RunFolders(); }

    // Read and written as the client mode switch ("ClientMode" of the database window): true in client mode.
    TRunMode& operator=(bool client)
    {
        client_.store(client);
        return *this;
    }
    operator bool() const { return client_.load(); }

private:
    std::atomic<bool> client_{false};
};

// What EditRunFolders serialises: a change is a read, a copy and a publication.
std::mutex& RunFoldersEditLock();

template <typename Change> void EditRunFolders(Change&& change)
{
    std::lock_guard<std::mutex> locked(RunFoldersEditLock());
    TRunFolders folders = *RunFolders();
    std::forward<Change>(change)(folders);
    SetRunFolders(std::move(folders));
}
