#pragma once
// A reader of the Prometheus text format (0.0.4) strict enough to catch what a scraper would refuse: names,
// labels and their escapes, values, HELP and TYPE lines, one group per metric family, repeated series, and the
// rules of a histogram (buckets with ascending bounds and counts, a +Inf bucket equal to the count, a sum).
// Counters are also held to the naming rule of a _total suffix.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

struct TExposition {
    QStringList problems; // empty: the text is valid
    QMap<QString, QString> types; // family -> type of its TYPE line
    // Every sample by its series ("name{a=\"x\",b=\"y\"}", labels in the order of the text) and value.
    QMap<QString, double> samples;
};

TExposition ReadExposition(const QByteArray& text);
