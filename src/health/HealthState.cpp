/*
 * Carries a health snapshot through its outside forms: compact JSON and back, the Prometheus text
 * format, and a status report with readable lines and a JSON body. HealthStateJson and
 * ParseHealthState are a pair and have to agree on key names and the format number. The histograms
 * are not part of that JSON, so a snapshot that was parsed back has none to print.
 * MakeHealthReport judges a snapshot together with the outcome of reading it and the writer's
 * liveness. The functions keep no state between calls.
 */
#include "health/HealthState.h"

#include "platform/AppPaths.h"

#include <QJsonArray>

#include <algorithm>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

// The name is appended without a separator, so AppHome has to end with one.
QString HealthStateFile()
{
    return AppPaths::AppHome() + QStringLiteral("health.json");
}

namespace {

// The items as an array of JSON objects under name, each made by toObject.
template <class T, class F> void putArray(QJsonObject& root, const char* name, const std::vector<T>& items, F toObject)
{
    QJsonArray array;
    for (const T& item : items)
        array.append(toObject(item));
    // Set for an empty vector too, so the key is present with an empty array.
    root[QLatin1String(name)] = array;
}

// The objects of the array under name, each read by fromObject into a new item, kept when it says so.
template <class T, class F>
void takeArray(const QJsonObject& root, const char* name, std::vector<T>& items, F fromObject)
{
    // A missing key or a value that is no array yields an empty array, hence no items. New items
    // are appended to what the vector already holds, so the caller starts with an empty one.
    for (const auto& v : root.value(QLatin1String(name)).toArray()) {
        T item;
        if (fromObject(v.toObject(), item))
            items.push_back(std::move(item));
    }
}

} // namespace

// JSON numbers are doubles here, so the 64-bit counts and times are exact up to 2^53, far beyond a
// present time in milliseconds. Kinds and severities go out as names, which keeps the file
// independent of the enum values.
QByteArray HealthStateJson(const THealthSnapshot& s)
{
    QJsonObject root;
    root[QStringLiteral("format")] = 1;
    root[QStringLiteral("pid")] = double(s.pid);
    root[QStringLiteral("updatedMs")] = double(s.updatedMs);
    root[QStringLiteral("intervalMs")] = double(s.intervalMs);
    putArray(root, "alerts", s.alerts, [](const TAlert& a) {
        return QJsonObject{{QStringLiteral("kind"), AlertKindName(a.kind)},
                           {QStringLiteral("subject"), a.subject},
                           {QStringLiteral("severity"), SeverityName(a.severity)},
                           {QStringLiteral("text"), a.text},
                           {QStringLiteral("sinceMs"), double(a.sinceMs)}};
    });
    putArray(root, "channels", s.channels, [](const THealthChannelState& c) {
        return QJsonObject{{QStringLiteral("channel"), c.channel},
                           {QStringLiteral("watched"), c.watched},
                           {QStringLiteral("recording"), c.recording},
                           {QStringLiteral("levelDb"), c.levelDb},
                           {QStringLiteral("recordings"), double(c.recordings)},
                           {QStringLiteral("recordedSeconds"), c.recordedSeconds},
                           {QStringLiteral("alerts"), c.alerts}};
    });
    putArray(root, "gauges", s.gauges, [](const THealthGauge& g) {
        QJsonObject o{
            {QStringLiteral("name"), g.name}, {QStringLiteral("help"), g.help}, {QStringLiteral("value"), g.value}};
        // A gauge without a channel leaves the key out; the parser reads a missing one as 0 again.
        if (g.channel > 0)
            o[QStringLiteral("channel")] = g.channel;
        return o;
    });
    return QJsonDocument(root).toJson(QJsonDocument::Compact) + '\n';
}

namespace {

// Inverts SeverityName by trying the known values, so the names live in one place. A text that
// matches none becomes Unknown rather than Ok.
TSeverity severityFromName(const QString& name)
{
    for (TSeverity s : {TSeverity::Ok, TSeverity::Warning, TSeverity::Critical}) {
        if (SeverityName(s) == name)
            return s;
    }
    return TSeverity::Unknown;
}

// A metric name part: letters, digits and underscores only.
bool validMetricName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        // isLetterOrNumber accepts letters of other alphabets, hence the extra ASCII limit. A
        // leading digit may pass, because the printed name starts with the sorva_ prefix.
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

} // namespace

// The snapshot is replaced only after the document and its format number are accepted, so a false
// return leaves the caller's old one untouched. Both pointers are written without a test and must
// not be null.
bool ParseHealthState(const QByteArray& json, THealthSnapshot* s, QString* error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (doc.isNull() || !doc.isObject()) {
        *error = QStringLiteral("not a health state (%1)").arg(pe.errorString());
        return false;
    }
    const QJsonObject root = doc.object();
    // A missing or non-numeric format reads as 0 and is refused as well.
    if (root.value(QStringLiteral("format")).toInt() != 1) {
        *error = QStringLiteral("unknown health state format");
        return false;
    }
    *s = THealthSnapshot();
    s->pid = qint64(root.value(QStringLiteral("pid")).toDouble());
    s->updatedMs = qint64(root.value(QStringLiteral("updatedMs")).toDouble());
    s->intervalMs = qint64(root.value(QStringLiteral("intervalMs")).toDouble(10000));
    // The report calls a state stale after three intervals; with an interval of 0 it would be
    // stale after a single millisecond.
    if (s->intervalMs <= 0)
        s->intervalMs = 10000;
    takeArray(root, "alerts", s->alerts, [](const QJsonObject& o, TAlert& a) {
        if (!AlertKindFromName(o.value(QStringLiteral("kind")).toString(), &a.kind))
            return false; // a kind of a later version: its severity still counts below
        a.subject = o.value(QStringLiteral("subject")).toInt();
        a.severity = severityFromName(o.value(QStringLiteral("severity")).toString());
        a.text = o.value(QStringLiteral("text")).toString();
        a.sinceMs = qint64(o.value(QStringLiteral("sinceMs")).toDouble());
        return true;
    });
    takeArray(root, "channels", s->channels, [](const QJsonObject& o, THealthChannelState& c) {
        c.channel = o.value(QStringLiteral("channel")).toInt();
        // Channel 0 or one above MaxChannels drops this entry alone; the rest of the array is
        // still read.
        if (c.channel < 1 || c.channel > MaxChannels)
            return false;
        c.watched = o.value(QStringLiteral("watched")).toBool();
        c.recording = o.value(QStringLiteral("recording")).toBool();
        // A missing level reads as silence; the usual fallback of 0 would look like a very loud
        // line.
        c.levelDb = o.value(QStringLiteral("levelDb")).toInt(-1000);
        c.recordings = qint64(o.value(QStringLiteral("recordings")).toDouble());
        c.recordedSeconds = o.value(QStringLiteral("recordedSeconds")).toDouble();
        c.alerts = o.value(QStringLiteral("alerts")).toInt();
        return true;
    });
    takeArray(root, "gauges", s->gauges, [](const QJsonObject& o, THealthGauge& g) {
        g.name = o.value(QStringLiteral("name")).toString();
        if (!validMetricName(g.name))
            return false;
        // simplified() turns line breaks into spaces, so the help text stays on one line.
        g.help = o.value(QStringLiteral("help")).toString().simplified();
        g.value = o.value(QStringLiteral("value")).toDouble();
        // A missing or negative channel becomes 0, which prints the gauge without a channel label.
        g.channel = std::clamp(o.value(QStringLiteral("channel")).toInt(), 0, MaxChannels);
        return true;
    });
    return true;
}

namespace {

// The text format spells the special values NaN, +Inf and -Inf. Fifteen digits keep the
// milliseconds of a Unix time such as 1700000000.123, which the default six would round away.
QByteArray number(double v)
{
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v > 0 ? "+Inf" : "-Inf";
    return QByteArray::number(v, 'g', 15);
}

// A label value with the text format's escapes.
QByteArray labelValue(const QString& v)
{
    QByteArray out;
    // Going byte by byte is enough: the bytes of a multi-byte UTF-8 character are all above 127
    // and cannot match the three escaped characters.
    for (char c : v.toUtf8()) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// A help line with the text format's escapes (a backslash, a line break).
QByteArray helpText(const char* help)
{
    // The backslash has to go first; the other way round, the backslash of a freshly written \n
    // would be doubled.
    return QByteArray(help).replace('\\', "\\\\").replace('\n', "\\n");
}

// Writes the two header lines that precede a metric's samples. The prefix is added here, so name
// comes without it, while the sample lines add it themselves.
void family(QByteArray& out, const char* name, const char* help, const char* type)
{
    out += QByteArray("# HELP sorva_") + name + ' ' + helpText(help) + '\n';
    out += QByteArray("# TYPE sorva_") + name + ' ' + type + '\n';
}

} // namespace

// Builds the page family by family, since the format wants the samples of one metric together
// under one header: channels, alerts, gauges, histograms and last the time of the state.
QByteArray PrometheusText(const THealthSnapshot& s)
{
    QByteArray out;
    struct ChannelMetric {
        const char* name;
        const char* help;
        const char* type;
        double (*value)(const THealthChannelState&);
    };
    // The lambdas capture nothing and so convert to plain function pointers; a new per-channel
    // metric needs only a row here.
    static const ChannelMetric perChannel[] = {
        {"channel_recording", "1 while the channel records.", "gauge",
         [](const THealthChannelState& c) { return c.recording ? 1.0 : 0.0; }},
        {"channel_watched", "1 while the channel's line is supervised.", "gauge",
         [](const THealthChannelState& c) { return c.watched ? 1.0 : 0.0; }},
        {"channel_level_db", "Peak level of the last block in dB (-1000 for silence).", "gauge",
         [](const THealthChannelState& c) { return double(c.levelDb); }},
        {"channel_recordings_total", "Recordings started since the recorder started.", "counter",
         [](const THealthChannelState& c) { return double(c.recordings); }},
        {"channel_recorded_seconds_total", "Seconds recorded since the recorder started.", "counter",
         [](const THealthChannelState& c) { return c.recordedSeconds; }},
        {"channel_alerts", "Active alerts of the channel.", "gauge",
         [](const THealthChannelState& c) { return double(c.alerts); }},
    };
    // Metrics are the outer loop and channels the inner one, which keeps a metric's samples in one
    // block.
    for (const ChannelMetric& m : perChannel) {
        family(out, m.name, m.help, m.type);
        for (const THealthChannelState& c : s.channels)
            out += QByteArray("sorva_") + m.name + "{channel=\"" + QByteArray::number(c.channel) + "\"} "
                + number(m.value(c)) + '\n';
    }
    family(out, "alert_active", "Active alerts by kind, subject and severity (1 each).", "gauge");
    // An alert has a sample only while it is in the snapshot; the value is constantly 1 and the
    // labels tell what it is about.
    for (const TAlert& a : s.alerts) {
        out += "sorva_alert_active{kind=\"" + labelValue(AlertKindName(a.kind)) + "\",subject=\""
            + QByteArray::number(a.subject) + "\",severity=\"" + labelValue(SeverityName(a.severity).toLower())
            + "\"} 1\n";
    }
    QString previous;
    for (const THealthGauge& g : s.gauges) {
        const QByteArray name = g.name.toLatin1();
        // The header is printed when the name changes, so gauges of one name must stand next to
        // each other: a, a, b gives two headers, but a, b, a would give a second header for a.
        if (g.name != previous)
            family(out, name.constData(), g.help.toUtf8().constData(), "gauge");
        previous = g.name;
        out += "sorva_" + name;
        if (g.channel > 0)
            out += "{channel=\"" + QByteArray::number(g.channel) + "\"}";
        out += ' ' + number(g.value) + '\n';
    }
    for (const THealthHistogram& h : s.histograms) {
        const QByteArray name = h.name.toLatin1() + "_seconds";
        family(out, name.constData(), h.help.toUtf8().constData(), "histogram");
        const QByteArray series = "sorva_" + name;
        // The counts are printed as they stand, so they must already be cumulative. The loop ends
        // at the shorter vector, and the +Inf bucket below takes the total count, equal to the
        // _count line.
        for (size_t k = 0; k < h.counts.bounds.size() && k < h.counts.cumulative.size(); ++k)
            out += series + "_bucket{le=\"" + number(h.counts.bounds[k]) + "\"} "
                + QByteArray::number(h.counts.cumulative[k]) + '\n';
        out += series + "_bucket{le=\"+Inf\"} " + QByteArray::number(h.counts.count) + '\n';
        out += series + "_sum " + number(h.counts.sum) + '\n';
        out += series + "_count " + QByteArray::number(h.counts.count) + '\n';
    }
    family(out, "state_updated_seconds", "When the recorder last published its state (Unix time).", "gauge");
    // Milliseconds to seconds with the fraction kept: 1700000000500 becomes 1700000000.5.
    out += "sorva_state_updated_seconds " + number(double(s.updatedMs) / 1000.0) + '\n';
    return out;
}

// Tests in order whether the state was read, its writer lives and it is fresh; the first failure
// returns an Unknown report with a single line, and the alerts are not looked at. Otherwise the
// status is the worst severity among the alerts, Ok without any.
THealthReport MakeHealthReport(bool stateRead, const QString& readError, const THealthSnapshot& s, qint64 nowMs,
                               bool writerAlive)
{
    THealthReport r;
    QJsonObject root;
    QJsonArray problems;
    // Has to run last: it serialises the status and problems as they are at that moment and
    // returns a copy of the report.
    auto finish = [&] {
        root[QStringLiteral("status")] = SeverityName(r.status);
        root[QStringLiteral("code")] = int(r.status);
        root[QStringLiteral("problems")] = problems;
        r.json = QJsonDocument(root).toJson(QJsonDocument::Compact) + '\n';
        return r;
    };
    auto unknown = [&](const QString& text) {
        r.status = TSeverity::Unknown;
        r.lines << QStringLiteral("UNKNOWN: ") + text;
        QJsonObject p;
        p[QStringLiteral("severity")] = SeverityName(TSeverity::Unknown);
        p[QStringLiteral("text")] = text;
        problems.append(p);
        return finish();
    };
    if (!stateRead)
        return unknown(QStringLiteral("the recorder is not running (%1)").arg(readError));
    if (!writerAlive)
        return unknown(QStringLiteral("the recorder is not running (process %1 has ended)").arg(s.pid));
    const qint64 age = nowMs - s.updatedMs;
    // With an interval of 10000 ms, an age of exactly 30000 still passes and 45500 is reported as
    // 45 s old. A time stamp ahead of nowMs gives a negative age and passes.
    if (age > 3 * s.intervalMs)
        return unknown(QStringLiteral("the recorder's state is stale (%1 s old)").arg(age / 1000));
    root[QStringLiteral("updatedMs")] = double(s.updatedMs);
    r.status = TSeverity::Ok;
    // The worst problems first, each on its own line.
    std::vector<TAlert> alerts = s.alerts;
    // The stable sort keeps alerts of equal severity in the snapshot's order. This and the status
    // below rely on the enum values rising with severity.
    std::stable_sort(alerts.begin(), alerts.end(),
                     [](const TAlert& a, const TAlert& b) { return int(a.severity) > int(b.severity); });
    for (const TAlert& a : alerts) {
        if (int(a.severity) > int(r.status))
            r.status = a.severity;
        r.lines << SeverityName(a.severity) + QStringLiteral(": ") + a.text;
        QJsonObject p;
        p[QStringLiteral("severity")] = SeverityName(a.severity);
        p[QStringLiteral("kind")] = AlertKindName(a.kind);
        p[QStringLiteral("subject")] = a.subject;
        p[QStringLiteral("text")] = a.text;
        p[QStringLiteral("sinceMs")] = double(a.sinceMs);
        problems.append(p);
    }
    // The count of watched channels appears only in the readable line; in the JSON the problems
    // array simply stays empty.
    if (alerts.empty()) {
        int watched = 0;
        for (const THealthChannelState& c : s.channels)
            watched += c.watched ? 1 : 0;
        r.lines << QStringLiteral("OK: no problems, %1 channels watched").arg(watched);
    }
    return finish();
}
