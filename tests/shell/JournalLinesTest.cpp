// What the journal window shows of a day's journal: the text and level filters and the folding of repeats.

#include "shell/JournalLines.h"

#include <gtest/gtest.h>

namespace {

const QString Day = QStringLiteral("03.01.2027 10:00:0%1 : %2");

QString Line(int second, const char* message)
{
    return Day.arg(second).arg(QString::fromUtf8(message));
}

} // namespace

TEST(JournalLines, FiltersAndFoldsRepeats)
{
    const QStringList journal = {
        Line(1, "VAS.Start"),
        Line(2, "Copy-1 DB: 01.03.27.cds"),
        Line(3, "Copy-1 DB: 01.03.27.cds"),
        Line(4, "Copy-1 DB: 01.03.27.cds"),
        Line(5, "VAS: channel 3 not started on card 2: no capture device (hw:1)"),
        Line(6, "Copy-1 DB: 01.03.27.cds"),
        Line(7, "Запуск"),
        Line(8, "Error in \"SafetyCopy\": Copy-1 DB not made: 01.03.27.cds"),
    };
    struct Case {
        const char* text;
        TJournalLines::Level level;
        QStringList shown;
        int passed;
    };
    const Case cases[] = {
        {"",
         TJournalLines::Level::All,
         {journal[0], journal[1] + " (repeated 3 times)", journal[4], journal[5], journal[6], journal[7]},
         8},
        // Without the line between them, the fourth copy joins the run.
        {"copy-1", TJournalLines::Level::All, {journal[1] + " (repeated 4 times)", journal[7]}, 5},
        {"  CHANNEL 3 ", TJournalLines::Level::All, {journal[4]}, 1}, // no case, blanks around ignored
        {"запуск", TJournalLines::Level::All, {journal[6]}, 1}, // Cyrillic without case too
        {"", TJournalLines::Level::Warnings, {journal[4], journal[7]}, 2},
        {"safety", TJournalLines::Level::Warnings, {journal[7]}, 1},
        {"nothing like it", TJournalLines::Level::All, {}, 0},
    };
    TJournalLines lines;
    lines.SetText(journal.join('\n') + '\n');
    EXPECT_EQ(lines.LineCount(), 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        lines.SetFilter(QString::fromUtf8(c.text), c.level);
        EXPECT_EQ(lines.Shown(), c.shown);
        EXPECT_EQ(lines.PassedCount(), c.passed);
        EXPECT_EQ(lines.Filtered(), c.text[0] != 0 || c.level != TJournalLines::Level::All);
    }
    lines.SetFilter(QString(), TJournalLines::Level::All);
    EXPECT_EQ(lines.ShownText().count('\n'), 5);
}

TEST(JournalLines, MessagesAndOddLines)
{
    EXPECT_EQ(TJournalLines::MessageOf(Line(1, "a : b")), "a : b"); // the first separator ends the time
    EXPECT_EQ(TJournalLines::MessageOf("no time at all"), "no time at all");
    TJournalLines lines;
    lines.SetText(QString());
    EXPECT_EQ(lines.LineCount(), 0);
    EXPECT_TRUE(lines.Shown().isEmpty());
    // Empty lines in a damaged file are kept, never folded into one another.
    lines.SetText("\n\nx\n");
    EXPECT_EQ(lines.Shown(), (QStringList{"", "", "x"}));
}
