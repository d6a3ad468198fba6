// The metrics text the recorder writes for a textfile collector (and the web service serves): every figure the
// monitoring side is promised is there and the whole text keeps to the exposition format, the pack latency as
// a histogram whose buckets count up to the total; and the format check itself refuses the faults a scraper
// refuses.

#include "ExpositionCheck.h"
#include "health/HealthState.h"

#include <gtest/gtest.h>

namespace {

// Checks the metrics text by reading it back instead of comparing it as a string, so the order of
// the families does not matter. A snapshot is filled with known figures, PrometheusText turns it
// into text, and ReadExposition gives back the samples by series key, the types by family name and
// a list of problems. The first two tests expect that list to be empty, for a full and for an
// empty snapshot. The last test feeds the reader faulty texts, since an empty list proves
// something only if the reader does complain.
THealthSnapshot FullSnapshot()
{
    THealthSnapshot s;
    s.updatedMs = 1700000000000;
    s.alerts.push_back({TAlertKind::DeadLine, 2, TSeverity::Warning, QStringLiteral("Channel 2: \"dead\"\\line")});
    s.alerts.push_back({TAlertKind::CaptureLost, 1, TSeverity::Critical, QStringLiteral("Card 1: capture lost")});
    s.alerts.push_back({TAlertKind::BackupMissing, 0, TSeverity::Critical, QStringLiteral("no backup folder")});
    // The three channels differ on purpose: 1 records and has a level, 2 carries the alert, 16 is
    // not watched. A figure written under the wrong channel then shows as a wrong value.
    for (int ch : {1, 2, 16}) {
        THealthChannelState c;
        c.channel = ch;
        c.watched = ch != 16;
        c.recording = ch == 1;
        c.levelDb = ch == 1 ? -12 : -1000;
        c.recordings = 3 * ch;
        c.recordedSeconds = 1.5 * ch;
        c.alerts = ch == 2 ? 1 : 0;
        s.channels.push_back(c);
    }
    const QString ringHelp = QStringLiteral("Days of sound the ring keeps.");
    // The last number is the channel; 0 gives a series without labels, as in
    // "sorva_pack_queue_records{}". Both ring_days_left entries must end up in one family. The
    // line break and backslash in the queue's help would break the text if written unescaped.
    s.gauges = {{QStringLiteral("ring_days_left"), ringHelp, 2.5, 1},
                {QStringLiteral("ring_days_left"), ringHelp, 30, 2},
                {QStringLiteral("pack_queue_records"), QStringLiteral("Records waiting.\nTo be packed \\ soon."), 4, 0},
                {QStringLiteral("database_free_bytes"), QStringLiteral("Free bytes."), 1e12, 0},
                {QStringLiteral("database_days_until_full"), QStringLiteral("Days."), 400, 0}};
    // 0.5 lies exactly on a bound and belongs to that bucket; 42 lies above the last bound.
    TDurationHistogram latency({0.5, 1, 10});
    for (double v : {0.2, 0.5, 0.7, 3.0, 42.0})
        latency.Observe(v);
    // Were it counted, the buckets would read 3, 4, 5, 6 and the sum 45.4 instead of 46.4.
    latency.Observe(-1); // not counted
    s.histograms.push_back({QStringLiteral("pack_latency"), QStringLiteral("Seconds to the row."), latency.Read()});
    return s;
}

TEST(MetricsText, EveryPromisedFigureIsThereInTheExpositionFormat)
{
    const TExposition e = ReadExposition(PrometheusText(FullSnapshot()));
    EXPECT_TRUE(e.problems.isEmpty()) << e.problems.join(QLatin1Char('\n')).toStdString();

    const std::vector<std::pair<const char*, double>> series = {
        {"sorva_channel_recording{channel=\"1\"}", 1},
        {"sorva_channel_watched{channel=\"16\"}", 0},
        {"sorva_channel_level_db{channel=\"1\"}", -12},
        {"sorva_channel_recordings_total{channel=\"16\"}", 48},
        {"sorva_channel_recorded_seconds_total{channel=\"2\"}", 3},
        {"sorva_channel_alerts{channel=\"2\"}", 1},
        {"sorva_alert_active{kind=\"capture_lost\",subject=\"1\",severity=\"critical\"}", 1},
        {"sorva_alert_active{kind=\"backup_missing\",subject=\"0\",severity=\"critical\"}", 1},
        {"sorva_ring_days_left{channel=\"2\"}", 30},
        {"sorva_pack_queue_records{}", 4},
        {"sorva_database_free_bytes{}", 1e12},
        {"sorva_database_days_until_full{}", 400},
        // Cumulative buckets: 0.2 and 0.5 are within 0.5 s, 0.7 adds at 1 s, 3 at 10 s, 42 only in +Inf.
        {"sorva_pack_latency_seconds_bucket{le=\"0.5\"}", 2},
        {"sorva_pack_latency_seconds_bucket{le=\"1\"}", 3},
        {"sorva_pack_latency_seconds_bucket{le=\"10\"}", 4},
        {"sorva_pack_latency_seconds_bucket{le=\"+Inf\"}", 5},
        {"sorva_pack_latency_seconds_count{}", 5},
        {"sorva_pack_latency_seconds_sum{}", 46.4},
        {"sorva_state_updated_seconds{}", 1700000000},
    };
    for (const auto& [key, value] : series) {
        // Looking up a missing key yields 0, which would pass for the expected 0 of the unwatched
        // channel 16, so presence is asserted first.
        ASSERT_TRUE(e.samples.contains(QLatin1String(key))) << key;
        EXPECT_DOUBLE_EQ(e.samples.value(QLatin1String(key)), value) << key;
    }
    EXPECT_EQ(e.types.value(QStringLiteral("sorva_pack_latency_seconds")), QStringLiteral("histogram"));
    EXPECT_EQ(e.types.value(QStringLiteral("sorva_channel_recordings_total")), QStringLiteral("counter"));
    EXPECT_EQ(e.types.value(QStringLiteral("sorva_pack_queue_records")), QStringLiteral("gauge"));
}

TEST(MetricsText, AnEmptyRecorderIsValidToo)
{
    const TExposition e = ReadExposition(PrometheusText(THealthSnapshot()));
    EXPECT_TRUE(e.problems.isEmpty()) << e.problems.join(QLatin1Char('\n')).toStdString();
}

TEST(MetricsText, TheFormatCheckRefusesWhatAScraperRefuses)
{
    // Only the presence of some problem is checked, so a text should hold no second fault that
    // could hide a rule no longer enforced. In "histogram counts fall" the +Inf bucket equals the
    // count, 2, which leaves the drop from 2 to 1 as the fault.
    const std::vector<std::pair<const char*, const char*>> bad = {
        {"no line break at the end", "a 1"},
        {"bad name", "1a 1\n"},
        {"bad value", "a x\n"},
        {"unquoted label", "a{b=c} 1\n"},
        {"bad escape in a label", "a{b=\"\\t\"} 1\n"},
        {"label twice", "a{b=\"1\",b=\"2\"} 1\n"},
        {"series twice", "a{b=\"1\"} 1\na{b=\"1\"} 2\n"},
        {"family in two groups", "a 1\nb 1\na{c=\"1\"} 1\n"},
        {"type after samples", "a 1\n# TYPE a gauge\n"},
        {"unknown type", "# TYPE a meter\na 1\n"},
        {"histogram without +Inf", "# TYPE h histogram\nh_bucket{le=\"1\"} 1\nh_sum 1\nh_count 1\n"},
        {"histogram counts fall",
         "# TYPE h histogram\nh_bucket{le=\"1\"} 2\nh_bucket{le=\"2\"} 1\nh_bucket{le=\"+Inf\"} 2\nh_sum 1\nh_count "
         "2\n"},
        {"histogram +Inf is not the count", "# TYPE h histogram\nh_bucket{le=\"+Inf\"} 2\nh_sum 1\nh_count 3\n"},
        {"counter without _total", "# TYPE c counter\nc 1\n"},
    };
    for (const auto& [name, text] : bad)
        EXPECT_FALSE(ReadExposition(QByteArray(text)).problems.isEmpty()) << name;
    // The counterpart: escaped help, an escaped quote in a label, an infinite value and a
    // timestamp are all allowed. A reader that refused everything would fail here.
    EXPECT_TRUE(
        ReadExposition("# HELP a x \\\\ y\\n\n# TYPE a gauge\na{b=\"\\\"\"} +Inf 1700000000000\n").problems.isEmpty());
}

} // namespace
