#pragma once
// The health of a running recorder as it publishes it for other processes: the active alerts, what every
// channel does, and a few figures of the whole recorder (pack queue, pack latency, ring days left, free space).
//
// The recorder writes it as a small JSON file in the application home (HealthStateFile), replaced atomically
// every interval and at every alert event; `sorvactl health` and the metrics file are made from it. A state
// whose writer is gone or that is older than three intervals says nothing about the recorder: UNKNOWN.

#include "health/TAlertBook.h"
#include "kernel/Channels.h"
#include "kernel/TDurationHistogram.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

struct THealthChannelState {
    int channel = 0;
    bool watched = false;
    bool recording = false;
    int levelDb = -1000;
    qint64 recordings = 0;
    double recordedSeconds = 0;
    int alerts = 0;
};

// A figure of the recorder: metric name (without the prefix), its help line, the channel it belongs to (0: the
// whole recorder) and its value. Gauges of one name follow each other.
struct THealthGauge {
    QString name;
    QString help;
    double value = 0;
    int channel = 0;
};

// A histogram of the recorder in seconds: metric name (without the prefix and the unit), its help line and its
// buckets.
struct THealthHistogram {
    QString name;
    QString help;
    TDurationHistogram::TCounts counts;
};

struct THealthSnapshot {
    qint64 pid = 0;
    qint64 updatedMs = 0; // wall clock
    qint64 intervalMs = 10000;
    std::vector<TAlert> alerts;
    std::vector<THealthChannelState> channels;
    std::vector<THealthGauge> gauges;
    std::vector<THealthHistogram> histograms; // in the metrics only
};

// The application home's state file.
QString HealthStateFile();

QByteArray HealthStateJson(const THealthSnapshot& s);
// False with *error for anything that is not a state this program wrote (the file is read as untrusted).
bool ParseHealthState(const QByteArray& json, THealthSnapshot* s, QString* error);

// The metrics in the Prometheus text format (version 0.0.4).
QByteArray PrometheusText(const THealthSnapshot& s);

// What a monitoring plugin says: the exit code (0 OK, 1 warning, 2 critical, 3 unknown) and one line per
// problem (a single OK line when there is none).
struct THealthReport {
    TSeverity status = TSeverity::Unknown;
    QStringList lines;
    QByteArray json; // the same as a JSON document
};
// stateRead: the file was there and parsed; writerAlive: its process still runs.
THealthReport MakeHealthReport(bool stateRead, const QString& readError, const THealthSnapshot& s, qint64 nowMs,
                               bool writerAlive);
