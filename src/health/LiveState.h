#pragma once
// What every channel of a running recorder does now, for the live view of the web service: off, listening,
// recording (since when) or failed (its card's line is lost), its level and the texts of its active alerts.
//
// The recorder writes it as a small JSON file in its runtime folder (LiveStateFile: $XDG_RUNTIME_DIR, the
// /run/sorvane-vx/ that the system units share), replaced atomically every second. The runtime folder is a
// memory file system: a write a second for years wears no disk. Any process of the same user reads it, whether
// the recorder runs as the system service, the user's service or the desktop program; no bus is needed. A state
// older than three intervals says the recorder does not run.
//
// Threads: TLivePublisher runs on the thread of the health monitor (the UI thread); the functions are free.

#include "kernel/Channels.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <vector>

class THealthMonitor;
class TClock;

enum class TLiveChannelState { Off, Listening, Recording, Failed };

struct TLiveChannel {
    int channel = 0;
    TLiveChannelState state = TLiveChannelState::Off;
    int levelDb = -1000;
    qint64 recordingSinceMs = 0; // wall clock, while recording (to within one interval)
    QStringList alerts;
};

struct TLiveState {
    qint64 pid = 0;
    qint64 updatedMs = 0; // wall clock
    qint64 intervalMs = 1000;
    std::vector<TLiveChannel> channels;
};

// <runtime folder>/sorva-live.json.
QString LiveStateFile();

const char* LiveChannelStateName(TLiveChannelState s);
QByteArray LiveStateJson(const TLiveState& s);
// False with *error for anything that is not a state this program wrote (the file is read as untrusted).
bool ParseLiveState(const QByteArray& json, TLiveState* s, QString* error);

// Writes the live state of the monitor's channels every interval.
class TLivePublisher : public QObject {
    Q_OBJECT
public:
    TLivePublisher(const THealthMonitor& monitor, TClock* clock, QObject* parent = nullptr);

    // channels: how many channels the recorder has (1..16).
    void Start(int channels, int intervalMs = 1000);
    void Stop();
    TLiveState State();
    bool Publish(QString* error = nullptr);

private:
    const THealthMonitor& monitor_;
    TClock* clock_;
    QTimer timer_;
    int channels_ = 0;
    int intervalMs_ = 1000;
    std::array<qint64, MaxChannels + 1> since_{}; // when a recording was first seen, 0: none
    QString lastError_;
};
