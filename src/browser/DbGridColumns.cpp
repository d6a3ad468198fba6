#include "browser/DbGridColumns.h"

#include "db/DateTimeFormat.h"
#include "i18n/TDict.h"
#include "kernel/CallLength.h"

namespace DbGridColumns {

std::vector<TColumn> Make(const QString& startTimeFormat)
{
    auto column = [](const char* name, TAlligment align, bool readOnly, int width, const QString& format) {
        TColumn c;
        c.FieldName = QString::fromLatin1(name);
        c.Alligment = align;
        c.ReadOnly = readOnly;
        c.Width = width;
        c.DisplayFormat = format;
        return c;
    };
    const QString start =
        startTimeFormat.isEmpty() ? StartTimeDisplayFormat(DateTimeFormat::RegionalLongTime()) : startTimeFormat;
    std::vector<TColumn> columns{column("StartTime", taCenter, true, 120, start),
                                 column("LenTime", taCenter, true, 52, QStringLiteral("hh:mm:ss")),
                                 column("Chanel", taCenter, true, 20, QString()),
                                 column("TelNo", taLeft, true, 54, QString()),
                                 column("Comment", taLeft, false, 213, QString())};
    // A length is shown as everything else shows it (whole seconds, rounded).
    columns[1].NumberText = [](double days) { return CallLengthText(CallSeconds(days)); };
    const QStringList titles = Titles();
    for (size_t i = 0; i < columns.size(); ++i)
        columns[i].Title = titles[qsizetype(i)];
    return columns;
}

QStringList Titles(int sortIndex)
{
    QStringList out;
    for (const char* text : {"Date   Time", "Length", "Channel", "Ph.No", "Comment"})
        out << Dict().Translate(QString::fromLatin1(text));
    // The index counts from 1: 2 puts '^' before the "Length" title, while 0 or 6 marks none.
    if (sortIndex >= 1 && sortIndex <= out.size())
        out[sortIndex - 1].prepend(QLatin1Char('^'));
    return out;
}

QString SortField(int sortIndex)
{
    static const char* const fields[] = {"StartTime", "LenTime", "Chanel", "TelNo", "Comment"};
    // 4 gives "TelNo"; an index outside 1 to 5 gives an empty name.
    return sortIndex >= 1 && sortIndex <= 5 ? QString::fromLatin1(fields[sortIndex - 1]) : QString();
}

} // namespace DbGridColumns
