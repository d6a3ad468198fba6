/*
 * Keeps the whole journal in lines_ and derives the shown list from it. Setting the text,
 * appending and changing the filter each end in a full rebuild, so an append can also raise the
 * repeat count of a line already shown. The unfinished end sits in lines_ like a finished line,
 * marked by lastOpen_, until a later append replaces it.
 */
#include "shell/JournalLines.h"

#include "i18n/Plural.h"
#include "platform/service/SystemJournal.h"

namespace {
const QString Separator = QStringLiteral(" : ");
}

void TJournalLines::SetText(const QString& text)
{
    lines_ = text.split(QLatin1Char('\n'));
    if (!lines_.isEmpty() && lines_.back().isEmpty())
        lines_.removeLast(); // the end of the last line
    lastOpen_ = false;
    rebuild();
}

bool TJournalLines::Append(const QString& lines, const QString& open)
{
    // lastOpen_ is true only after an open piece was appended, so back() has a line to return.
    if (lines.isEmpty() && open == (lastOpen_ ? lines_.back() : QString()))
        return false;
    if (lastOpen_ && !lines_.isEmpty())
        lines_.removeLast();
    QStringList added = lines.split(QLatin1Char('\n'));
    added.removeLast(); // after the last line end (empty: whole lines only)
    lines_.append(added);
    lastOpen_ = !open.isEmpty();
    if (lastOpen_)
        lines_.append(open);
    rebuild();
    return true;
}

void TJournalLines::SetFilter(const QString& text, Level level)
{
    filterText_ = text.trimmed();
    level_ = level;
    rebuild();
}

QString TJournalLines::ShownText() const
{
    return shown_.join(QLatin1Char('\n'));
}

QString TJournalLines::MessageOf(const QString& line)
{
    const qsizetype at = line.indexOf(Separator);
    return at < 0 ? line : line.mid(at + Separator.size());
}

bool TJournalLines::IsWarning(const QString& line)
{
    // Syslog priorities fall as gravity rises: 4 is a warning, 0 to 3 are worse.
    return SystemJournal::Classify(MessageOf(line)).priority <= 4;
}

void TJournalLines::rebuild()
{
    shown_.clear();
    passed_ = 0;
    QString runMessage;
    int runCount = 0;
    // Has to run before the next line is appended, because it writes the count onto the last shown
    // line.
    const auto closeRun = [&] {
        if (runCount > 1)
            shown_.back() +=
                QLatin1Char(' ') + TranslatePlural(QStringLiteral("(repeated %1 time)|(repeated %1 times)"), runCount);
    };
    for (const QString& line : lines_) {
        if (!filterText_.isEmpty() && !line.contains(filterText_, Qt::CaseInsensitive))
            continue;
        if (level_ == Level::Warnings && !IsWarning(line))
            continue;
        ++passed_;
        const QString message = MessageOf(line);
        // Lines with an empty message are not folded. A folded repeat is already counted in
        // passed_, which can therefore exceed the number of lines shown.
        if (runCount > 0 && message == runMessage && !message.isEmpty()) {
            ++runCount;
            continue;
        }
        closeRun();
        shown_.append(line);
        runMessage = message;
        runCount = 1;
    }
    closeRun();
}
