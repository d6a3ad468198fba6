#include "tools/ToolTables.h"

#include <algorithm>
#include <vector>

QString ToolOneLine(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

namespace {

QString csvQuote(const QString& s)
{
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')))
        return s;
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

QString ToolCsvText(const QList<QStringList>& table)
{
    QString out;
    for (const QStringList& row : table) {
        QStringList cells;
        for (const QString& c : row)
            cells << csvQuote(c);
        out += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return out;
}

QString ToolAlignedText(const QList<QStringList>& table)
{
    if (table.isEmpty())
        return {};
    std::vector<qsizetype> widths(size_t(table.first().size()), 0);
    for (const QStringList& row : table)
        for (int i = 0; i < row.size() && size_t(i) < widths.size(); ++i)
            widths[size_t(i)] = std::max(widths[size_t(i)], row[i].size());
    QString out;
    for (const QStringList& row : table) {
        QStringList cells;
        for (int i = 0; i < row.size(); ++i)
            cells << (size_t(i) < widths.size() ? row[i].leftJustified(widths[size_t(i)]) : row[i]);
        out += cells.join(QStringLiteral("  ")).trimmed() + QLatin1Char('\n');
    }
    return out;
}
