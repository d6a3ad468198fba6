#pragma once
// What the journal window shows of a day's journal: its lines, filtered by a text and a level, with a run of
// lines that repeat the same message folded into its first line plus "(repeated N times)".
//
// A journal line is "<date> <time> : <message>". Its level is the system journal's (SystemJournal::Classify): a
// line about a failure is a warning, every other line information. The text filter matches anywhere in the line
// without regard to case, in either language. Folding compares the messages only (the times differ) and happens
// after filtering, so a warning between two repeats keeps them apart unless it is filtered out.

#include <QString>
#include <QStringList>

class TJournalLines {
public:
    enum class Level { All, Warnings };

    // The journal's text, line ends plain ("\n").
    void SetText(const QString& text);
    // Lines appended to the journal (each ending with "\n") and its unfinished end (TJournalTail's piece): the
    // unfinished end given last time is replaced. False when nothing changed.
    bool Append(const QString& lines, const QString& open);
    void SetFilter(const QString& text, Level level);
    const QString& FilterText() const { return filterText_; }
    Level FilterLevel() const { return level_; }
    bool Filtered() const { return !filterText_.isEmpty() || level_ != Level::All; }

    // The lines shown, folded, in their order; and all of them as one text (one line each, "\n" between).
    const QStringList& Shown() const { return shown_; }
    QString ShownText() const;
    // How many lines the journal has (a last empty line not counted) and how many of them the filter passes.
    int LineCount() const { return int(lines_.size()); }
    int PassedCount() const { return passed_; }

    // The message of a line (after its first " : "), the whole line when it has none.
    static QString MessageOf(const QString& line);
    static bool IsWarning(const QString& line);

private:
    void rebuild();
    QStringList lines_;
    bool lastOpen_ = false; // the last of lines_ is the journal's unfinished end
    QStringList shown_;
    QString filterText_;
    Level level_ = Level::All;
    int passed_ = 0;
};
