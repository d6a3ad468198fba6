/*
 * Checks a metrics text line by line and gathers what it finds as problem texts instead of
 * stopping at the first one. A # line can add to the table of declared types; a sample line is
 * split by parseSample, given a family by familyOf and stored under the key that seriesKey builds.
 * Because familyOf reads the types gathered so far, a TYPE line has to come before its samples.
 * Rules that need a whole histogram, and the suffix rule for counters, run after the last line.
 */
#include "ExpositionCheck.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

const QRegularExpression MetricName(QStringLiteral("^[a-zA-Z_:][a-zA-Z0-9_:]*$"));
// Unlike a metric name, a label name takes no colon. A leading double underscore passes this
// pattern and is refused separately in parseSample.
const QRegularExpression LabelName(QStringLiteral("^[a-zA-Z_][a-zA-Z0-9_]*$"));

bool parseValue(const QString& text, double* v)
{
    if (text == QLatin1String("NaN")) {
        *v = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (text == QLatin1String("+Inf") || text == QLatin1String("Inf")) {
        *v = std::numeric_limits<double>::infinity();
        return true;
    }
    if (text == QLatin1String("-Inf")) {
        *v = -std::numeric_limits<double>::infinity();
        return true;
    }
    bool ok = false;
    *v = text.toDouble(&ok);
    return ok && std::isfinite(*v);
}

// Escapes allowed after a backslash: the HELP text takes \\ and \n, a label value \" as well.
bool validEscapes(const QString& text, bool quote)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('\\'))
            continue;
        if (i + 1 >= text.size())
            return false;
        // Stepping over the escaped character keeps it from being read as a new backslash: in \\n
        // the first two characters are one pair and the n is plain text.
        const QChar next = text[++i];
        if (next != QLatin1Char('\\') && next != QLatin1Char('n') && !(quote && next == QLatin1Char('"')))
            return false;
    }
    return true;
}

struct Sample {
    QString name;
    // Values keep their escapes as written, so a quote inside one is still \" when seriesKey puts
    // the value back between quotes.
    QList<QPair<QString, QString>> labels;
    double value = 0;
};

// Parses one sample line; an empty result text is success.
QString parseSample(const QString& line, Sample* s)
{
    qsizetype i = 0;
    while (i < line.size() && line[i] != QLatin1Char('{') && line[i] != QLatin1Char(' '))
        ++i;
    s->name = line.left(i);
    if (!MetricName.match(s->name).hasMatch())
        return QStringLiteral("bad metric name \"%1\"").arg(s->name);
    if (i < line.size() && line[i] == QLatin1Char('{')) {
        ++i;
        QSet<QString> seen;
        // One turn reads one name="value" pair and leaves i behind it. The loop ends at the
        // closing brace or at the end of the line; the check after it tells the two apart.
        while (i < line.size() && line[i] != QLatin1Char('}')) {
            const qsizetype eq = line.indexOf(QLatin1Char('='), i);
            if (eq < 0)
                return QStringLiteral("label without '='");
            const QString label = line.mid(i, eq - i);
            if (!LabelName.match(label).hasMatch() || label.startsWith(QLatin1String("__")))
                return QStringLiteral("bad label name \"%1\"").arg(label);
            if (seen.contains(label))
                return QStringLiteral("label \"%1\" twice").arg(label);
            seen.insert(label);
            if (eq + 1 >= line.size() || line[eq + 1] != QLatin1Char('"'))
                return QStringLiteral("label value of \"%1\" not quoted").arg(label);
            qsizetype k = eq + 2;
            QString value;
            while (k < line.size() && line[k] != QLatin1Char('"')) {
                // An escaped character is copied together with its backslash, so \" does not end
                // the value: a="x\"y" gives the four characters x\"y.
                if (line[k] == QLatin1Char('\\') && k + 1 < line.size())
                    value += line[k++];
                value += line[k++];
            }
            if (k >= line.size())
                return QStringLiteral("label value of \"%1\" not closed").arg(label);
            if (!validEscapes(value, true))
                return QStringLiteral("bad escape in the value of \"%1\"").arg(label);
            s->labels.append({label, value});
            i = k + 1;
            // The comma is stepped over when present, so a trailing one as in {a="1",} is
            // accepted.
            if (i < line.size() && line[i] == QLatin1Char(','))
                ++i;
        }
        if (i >= line.size())
            return QStringLiteral("labels not closed");
        ++i;
    }
    if (i >= line.size() || line[i] != QLatin1Char(' '))
        return QStringLiteral("no value");
    const QStringList rest = line.mid(i + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (rest.isEmpty() || rest.size() > 2)
        return QStringLiteral("a value and at most a timestamp must follow");
    if (!parseValue(rest[0], &s->value))
        return QStringLiteral("bad value \"%1\"").arg(rest[0]);
    bool ok = false;
    // The comma operator runs toLongLong first, so ok is set before it is tested. The timestamp
    // must be a whole number and is not kept.
    if (rest.size() == 2 && (rest[1].toLongLong(&ok), !ok))
        return QStringLiteral("bad timestamp \"%1\"").arg(rest[1]);
    return {};
}

// Builds the text that identifies a series, with braces even when there are no labels: a plain up
// becomes up{}. The default for without drops nothing, since parseSample lets no empty label name
// through.
QString seriesKey(const Sample& s, const QString& without = {})
{
    QStringList parts;
    for (const auto& [k, v] : s.labels) {
        if (k != without)
            parts << k + QStringLiteral("=\"") + v + QLatin1Char('"');
    }
    return s.name + QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

// The family a sample belongs to, given the families declared so far.
QString familyOf(const QString& name, const QMap<QString, QString>& types)
{
    // x_sum and x_count belong to x if x is declared a histogram or a summary, x_bucket if it is a
    // histogram. Without such a declaration the name is its own family, so a gauge called
    // queue_count stays queue_count.
    for (const char* suffix : {"_bucket", "_sum", "_count"}) {
        if (!name.endsWith(QLatin1String(suffix)))
            continue;
        const QString base = name.chopped(qsizetype(strlen(suffix)));
        const QString type = types.value(base);
        if (type == QLatin1String("histogram") || (type == QLatin1String("summary") && strcmp(suffix, "_bucket")))
            return base;
    }
    return name;
}

struct Histogram {
    QList<QPair<double, double>> buckets; // bound, count, in the order of the text
    bool hasSum = false;
    bool hasCount = false;
    double count = 0;
};

} // namespace

TExposition ReadExposition(const QByteArray& text)
{
    TExposition r;
    auto problem = [&](int line, const QString& what) {
        r.problems << QStringLiteral("line %1: %2").arg(line).arg(what);
    };
    if (!text.isEmpty() && !text.endsWith('\n'))
        r.problems << QStringLiteral("the text does not end with a line break");
    const QString all = QString::fromUtf8(text);
    // Invalid bytes turn into replacement characters, which encode to other bytes, so the round
    // trip no longer matches. Reading goes on with the converted text.
    if (all.toUtf8() != text)
        r.problems << QStringLiteral("the text is not UTF-8");
    QSet<QString> helped;
    QSet<QString> closed; // families whose group has ended
    // Family of the last sample that could be read; it moves to closed when another family starts.
    QString current;
    QMap<QString, Histogram> histograms; // by family and labels without le
    const QStringList lines = all.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString& line = lines[n];
        const int no = int(n) + 1;
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('#'))) {
            const QStringList words = line.split(QLatin1Char(' '));
            if (words.size() < 3 || (words[1] != QLatin1String("HELP") && words[1] != QLatin1String("TYPE")))
                continue; // a comment
            const QString& name = words[2];
            if (!MetricName.match(name).hasMatch()) {
                problem(no, QStringLiteral("bad metric name \"%1\"").arg(name));
                continue;
            }
            if (words[1] == QLatin1String("HELP")) {
                if (helped.contains(name))
                    problem(no, QStringLiteral("second HELP of %1").arg(name));
                helped.insert(name);
                // Takes everything from the fourth word on, blanks included, so the whole help
                // text is checked.
                if (!validEscapes(line.section(QLatin1Char(' '), 3), false))
                    problem(no, QStringLiteral("bad escape in the HELP of %1").arg(name));
            } else {
                static const QStringList types = {QStringLiteral("counter"), QStringLiteral("gauge"),
                                                  QStringLiteral("histogram"), QStringLiteral("summary"),
                                                  QStringLiteral("untyped")};
                // The first check that fails gives the one problem reported. current is tested
                // beside closed because the group being read is not closed yet.
                if (words.size() != 4 || !types.contains(words[3]))
                    problem(no, QStringLiteral("bad TYPE line of %1").arg(name));
                else if (r.types.contains(name))
                    problem(no, QStringLiteral("second TYPE of %1").arg(name));
                else if (closed.contains(name) || current == name)
                    problem(no, QStringLiteral("TYPE of %1 after its samples").arg(name));
                else
                    r.types[name] = words[3];
            }
            continue;
        }
        Sample s;
        const QString error = parseSample(line, &s);
        // A line that cannot be read neither ends the current group nor touches a histogram.
        if (!error.isEmpty()) {
            problem(no, error);
            continue;
        }
        const QString family = familyOf(s.name, r.types);
        // With samples of a, b and a again, the third finds a in closed and is reported. current
        // is then a once more, so further a lines directly after it are not reported for this.
        if (family != current) {
            if (closed.contains(family))
                problem(no, QStringLiteral("%1 is not in one group").arg(family));
            if (!current.isEmpty())
                closed.insert(current);
            current = family;
        }
        const QString key = seriesKey(s);
        if (r.samples.contains(key))
            problem(no, QStringLiteral("series %1 twice").arg(key));
        r.samples[key] = s.value;
        if (r.types.value(family) != QLatin1String("histogram"))
            continue;
        // The sample name is cut off so that the parts of one histogram meet:
        // x_bucket{a="1",le="5"} and x_sum{a="1"} both give x|a="1"}. The lookup creates the
        // entry, so a histogram of which just the _count appears is still checked for buckets and
        // sum.
        Histogram& h = histograms[family + QLatin1Char('|') + seriesKey(s, QStringLiteral("le")).section('{', 1)];
        if (s.name == family + QLatin1String("_bucket")) {
            QString le;
            for (const auto& [k, v] : s.labels)
                if (k == QLatin1String("le"))
                    le = v;
            double bound = 0;
            // parseValue accepts NaN, but as a bound it has no place in an ascending order.
            if (le.isEmpty() || !parseValue(le, &bound) || std::isnan(bound))
                problem(no, QStringLiteral("bucket of %1 without a bound").arg(family));
            else
                h.buckets.append({bound, s.value});
        } else if (s.name == family + QLatin1String("_sum")) {
            h.hasSum = true;
        } else if (s.name == family + QLatin1String("_count")) {
            h.hasCount = true;
            h.count = s.value;
        } else {
            problem(no, QStringLiteral("%1 is no sample of a histogram").arg(s.name));
        }
    }
    for (auto it = histograms.begin(); it != histograms.end(); ++it) {
        const Histogram& h = it.value();
        // A metric name cannot contain |, so the part before the first one is the whole family
        // name.
        const QString name = it.key().section(QLatin1Char('|'), 0, 0);
        for (qsizetype k = 1; k < h.buckets.size(); ++k) {
            // The negated comparison reports equal bounds too.
            if (!(h.buckets[k].first > h.buckets[k - 1].first))
                r.problems << QStringLiteral("%1: bucket bounds not ascending").arg(name);
            if (h.buckets[k].second < h.buckets[k - 1].second)
                r.problems << QStringLiteral("%1: bucket counts fall").arg(name);
        }
        // The empty test comes first because last() needs an element. Buckets 1, 5 and +Inf
        // holding 2, 3 and 3 pass with a count of 3; with a count of 4 the next branch reports
        // them.
        if (h.buckets.isEmpty() || !std::isinf(h.buckets.last().first))
            r.problems << QStringLiteral("%1: no +Inf bucket").arg(name);
        else if (!h.hasCount || h.buckets.last().second != h.count)
            r.problems << QStringLiteral("%1: the +Inf bucket is not the count").arg(name);
        if (!h.hasSum)
            r.problems << QStringLiteral("%1: no sum").arg(name);
    }
    // Goes by the declared types, so a counter without a single sample is held to the rule as
    // well.
    for (auto it = r.types.begin(); it != r.types.end(); ++it) {
        if (it.value() == QLatin1String("counter") && !it.key().endsWith(QLatin1String("_total")))
            r.problems << QStringLiteral("counter %1 does not end in _total").arg(it.key());
    }
    return r;
}
