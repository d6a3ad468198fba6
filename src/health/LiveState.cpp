/*
 * Turns the monitor's per-channel figures into a JSON document on a timer, and such a document
 * back into a struct. A timer tick runs Publish, which takes a State, serialises it with
 * LiveStateJson and replaces the file whole; ParseLiveState is the reading side and shares the
 * state names with the writer. Until Start sets the channel count, a state lists no channels.
 * Between ticks the publisher remembers when each channel was first seen recording and which write
 * error it last logged.
 */
#include "health/LiveState.h"

#include "health/THealthMonitor.h"
#include "kernel/Journal.h"
#include "platform/AppPaths.h"
#include "platform/clock/TClock.h"
#include "platform/files/SafeFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

namespace {
// The states a reader can recognise by name. A state missing from this list would be written but
// read back as Off.
constexpr TLiveChannelState kStates[] = {TLiveChannelState::Off, TLiveChannelState::Listening,
                                         TLiveChannelState::Recording, TLiveChannelState::Failed};
}

QString LiveStateFile()
{
    return AppPaths::RuntimeDir() + QStringLiteral("sorva-live.json");
}

// These names are part of the file format: the writer stores them and the parser compares against
// the same function, so changing one makes files already written read as Off.
const char* LiveChannelStateName(TLiveChannelState s)
{
    switch (s) {
    case TLiveChannelState::Listening: return "listening";
    case TLiveChannelState::Recording: return "recording";
    case TLiveChannelState::Failed: return "failed";
    case TLiveChannelState::Off: break;
    }
    return "off";
}

QByteArray LiveStateJson(const TLiveState& s)
{
    QJsonArray channels;
    for (const TLiveChannel& c : s.channels) {
        QJsonObject o{{QStringLiteral("channel"), c.channel},
                      {QStringLiteral("state"), QLatin1String(LiveChannelStateName(c.state))},
                      {QStringLiteral("levelDb"), c.levelDb},
                      {QStringLiteral("alerts"), QJsonArray::fromStringList(c.alerts)}};
        // Written only while recording; for a channel without the key the parser yields 0, which
        // stands for no recording.
        if (c.state == TLiveChannelState::Recording)
            o.insert(QStringLiteral("recordingSinceMs"), double(c.recordingSinceMs));
        channels.append(o);
    }
    // JSON numbers are doubles, which hold whole numbers exactly up to 2^53, far above any
    // millisecond wall clock. The format number must match the one ParseLiveState accepts.
    const QJsonObject root{{QStringLiteral("format"), 1},
                           {QStringLiteral("pid"), double(s.pid)},
                           {QStringLiteral("updatedMs"), double(s.updatedMs)},
                           {QStringLiteral("intervalMs"), double(s.intervalMs)},
                           {QStringLiteral("channels"), channels}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact) + '\n';
}

// On failure *s is left as it was; on success it is replaced entirely. Missing or mistyped fields
// fall back to defaults instead of failing the parse. Both pointers must be valid.
bool ParseLiveState(const QByteArray& json, TLiveState* s, QString* error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (!doc.isObject() || doc.object().value(QStringLiteral("format")).toInt() != 1) {
        *error = doc.isObject() ? QStringLiteral("unknown live state format")
                                : QStringLiteral("not a live state (%1)").arg(pe.errorString());
        return false;
    }
    const QJsonObject root = doc.object();
    *s = TLiveState();
    s->pid = qint64(root.value(QStringLiteral("pid")).toDouble());
    s->updatedMs = qint64(root.value(QStringLiteral("updatedMs")).toDouble());
    // The age limit of a state is counted in its own intervals, so a huge value would keep a dead
    // recorder looking alive and zero would make each state stale at once. A stored 5 becomes 100,
    // a missing value 1000.
    s->intervalMs = qBound(qint64(100), qint64(root.value(QStringLiteral("intervalMs")).toDouble(1000)), qint64(60000));
    for (const auto& v : root.value(QStringLiteral("channels")).toArray()) {
        const QJsonObject o = v.toObject();
        TLiveChannel c;
        c.channel = o.value(QStringLiteral("channel")).toInt();
        // Entries outside 1..MaxChannels are dropped, and the list never grows past MaxChannels
        // however many the file holds.
        if (c.channel < 1 || c.channel > MaxChannels || int(s->channels.size()) >= MaxChannels)
            continue;
        const QString state = o.value(QStringLiteral("state")).toString();
        // An unknown name matches nothing and leaves the default, Off.
        for (TLiveChannelState k : kStates)
            if (state == QLatin1String(LiveChannelStateName(k)))
                c.state = k;
        c.levelDb = qBound(-1000, o.value(QStringLiteral("levelDb")).toInt(-1000), 0);
        c.recordingSinceMs = qint64(o.value(QStringLiteral("recordingSinceMs")).toDouble());
        // Limits what a file can push into the view: at most 16 alerts per channel, each cut to
        // 300 characters.
        for (const auto& a : o.value(QStringLiteral("alerts")).toArray())
            if (c.alerts.size() < 16)
                c.alerts << a.toString().left(300);
        s->channels.push_back(c);
    }
    return true;
}

// Keeps a reference to the monitor, which must outlive this object. A null clock selects the
// shared instance.
TLivePublisher::TLivePublisher(const THealthMonitor& monitor, TClock* clock, QObject* parent)
    : QObject(parent)
    , monitor_(monitor)
    , clock_(clock ? clock : &TClock::Instance())
{
    connect(&timer_, &QTimer::timeout, this, [this] { Publish(); });
}

void TLivePublisher::Start(int channels, int intervalMs)
{
    channels_ = qBound(1, channels, MaxChannels);
    intervalMs_ = intervalMs;
    timer_.start(intervalMs);
    Publish();
}

// The timer stops before the file goes, so no later tick writes it again.
void TLivePublisher::Stop()
{
    timer_.stop();
    QFile::remove(LiveStateFile()); // a stopped recorder shows nothing live
}

// Not a plain read: each call also updates since_, the start times that the next call builds on.
TLiveState TLivePublisher::State()
{
    TLiveState s;
    s.pid = qint64(::getpid());
    s.updatedMs = clock_->WallMs();
    s.intervalMs = intervalMs_;
    for (int ch = 1; ch <= channels_; ++ch) {
        const TChannelStats& st = monitor_.Lines().Stats(ch);
        TLiveChannel c;
        c.channel = ch;
        c.levelDb = st.levelDb;
        // The order decides: a lost card wins over recording, and recording over merely seen. Two
        // channels share a card, so channels 1 and 2 ask for index 0, and 3 and 4 for index 1.
        c.state = monitor_.Lost((ch - 1) / 2) ? TLiveChannelState::Failed
            : st.recording                    ? TLiveChannelState::Recording
            : st.seen                         ? TLiveChannelState::Listening
                                              : TLiveChannelState::Off;
        // The first state that finds the channel recording sets the time and later ones keep it.
        // First seen at 5000, it still reads 5000 at 8000; a state without recording resets it to
        // 0.
        qint64& since = since_[size_t(ch)];
        if (c.state != TLiveChannelState::Recording)
            since = 0;
        else if (since == 0)
            since = s.updatedMs;
        c.recordingSinceMs = since;
        c.alerts = monitor_.ChannelProblems(ch);
        s.channels.push_back(c);
    }
    return s;
}

bool TLivePublisher::Publish(QString* error)
{
    QString problem;
    // Only this user's processes read it (mode 0600): it names the recorder's lines and their alerts.
    const bool ok = TReplaceFile::WriteWhole(LiveStateFile(), LiveStateJson(State()),
                                             TReplaceFile::LinkRule::ReplaceLink, &problem, 0600);
    // A failure is logged when its text differs from the last one. Success empties lastError_, so
    // the same failure after a good write is logged again.
    if (!ok && problem != lastError_) // once per failing stretch
        WriteLine(QStringLiteral("Health: the live state cannot be published: ") + problem);
    lastError_ = ok ? QString() : problem;
    if (error)
        *error = problem;
    return ok;
}
