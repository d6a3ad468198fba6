// The shortcut list's rows: grouped by window, a row met twice kept once, conflicts named, texts made plain.

#include "shell/ShortcutList.h"

#include <gtest/gtest.h>

TEST(ShortcutList, RowsGroupedDeduplicatedAndConflictsNamed)
{
    TShortcutList list;
    list.Add("Database", "&Play", {"Ctrl+P"});
    list.Add("Audio Player", "Stop", {"Esc"});
    list.Add("Database", "System &journal", {"Ctrl+J"});
    list.Add("Database", "&Play", {"Ctrl+P"}); // the same action in a menu and on the window
    list.Add("Database", "Nothing", {}); // no key: not listed
    list.Add("Audio Player", "Faster", {"+", "=", "+"});
    list.Add("Audio Player", "Louder", {"Esc"}); // a key two actions of one window claim
    list.Add("Database", "Stop", {"Esc"}); // the same key in another window is no conflict
    const std::vector<TShortcutRow> expected = {
        {"Database", "Play", "Ctrl+P"},  {"Database", "System journal", "Ctrl+J"}, {"Database", "Stop", "Esc"},
        {"Audio Player", "Stop", "Esc"}, {"Audio Player", "Faster", "+, ="},       {"Audio Player", "Louder", "Esc"},
    };
    ASSERT_EQ(list.Rows().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(list.Rows()[i].window, expected[i].window) << i;
        EXPECT_EQ(list.Rows()[i].action, expected[i].action) << i;
        EXPECT_EQ(list.Rows()[i].keys, expected[i].keys) << i;
    }
    EXPECT_EQ(list.Conflicts(), QStringList{"Audio Player: Esc"});
}

TEST(ShortcutList, PlainTexts)
{
    struct Case {
        const char* text;
        const char* plain;
    };
    const Case cases[] = {{"&Play", "Play"},
                          {"E&xit", "Exit"},
                          {"Save && go", "Save & go"},
                          {"About...", "About"},
                          {"  Find te&xt ", "Find text"},
                          {"&", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(TShortcutList::PlainText(QString::fromUtf8(c.text)), QString::fromUtf8(c.plain)) << c.text;
    EXPECT_EQ(TShortcutList::WindowName("Sorvane-VX - Audio Player", "Sorvane-VX"), "Audio Player");
    EXPECT_EQ(TShortcutList::WindowName("Sorvane-VX", "Sorvane-VX"), "Sorvane-VX");
}
