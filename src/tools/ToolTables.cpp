#include "tools/ToolTables.h"

#include <algorithm>

QString ToolOneLine(const QString& text)
{
    const auto plain = [](QChar c) { return c.unicode() >= 0x20 && c.unicode() != 0x7f && c != QLatin1Char('\\'); };
    if (std::all_of(text.begin(), text.end(), plain))
        return text; // nothing to escape: the text itself, not a copy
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

void ToolAppendCsvLine(QString& out, const QStringList& row)
{
    for (int i = 0; i < row.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        const QString& s = row[i];
        if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"'))) {
            out += s;
            continue;
        }
        QString q = s;
        q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        out += QLatin1Char('"') + q + QLatin1Char('"');
    }
    out += QStringLiteral("\r\n");
}

QString ToolCsvText(const QList<QStringList>& table)
{
    QString out;
    for (const QStringList& row : table)
        ToolAppendCsvLine(out, row);
    return out;
}

void ToolWidenColumns(std::vector<qsizetype>& widths, const QStringList& row)
{
    for (int i = 0; i < row.size() && size_t(i) < widths.size(); ++i)
        widths[size_t(i)] = std::max(widths[size_t(i)], row[i].size());
}

void ToolAppendAlignedLine(QString& out, const QStringList& row, const std::vector<qsizetype>& widths)
{
    QStringList cells;
    for (int i = 0; i < row.size(); ++i)
        cells << (size_t(i) < widths.size() ? row[i].leftJustified(widths[size_t(i)]) : row[i]);
    out += cells.join(QStringLiteral("  ")).trimmed() + QLatin1Char('\n');
}

QString ToolAlignedText(const QList<QStringList>& table)
{
    if (table.isEmpty())
        return {};
    std::vector<qsizetype> widths(size_t(table.first().size()), 0);
    for (const QStringList& row : table)
        ToolWidenColumns(widths, row);
    QString out;
    for (const QStringList& row : table)
        ToolAppendAlignedLine(out, row, widths);
    return out;
}
