#pragma once
// TRunMode: whether this recorder records into its own folders or, in client mode, browses another recorder's.
//
// The recording store owns the one flag of the run; the database window shows it as its "ClientMode", the pack
// pipeline adds no rows while it is set, and the voice activation switch records nothing. Threads: set on the
// user-interface thread (the client mode's transitions, the configuration load); read from any thread.

#include <atomic>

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
