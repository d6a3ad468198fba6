#pragma once
// The keyboard shortcut list of the Help menu: every shortcut the windows register, one row each, collected from
// the actions and shortcuts the windows make (the view walks them), so the list can never drift from the keys.
//
// The core orders the rows (by window in the order they were first met, then as each window made them), drops a
// row met twice (an action in a menu and on the window), and names the conflicts: one key sequence given to two
// different actions of the same window, which Qt would then refuse to fire at all.

#include <QString>
#include <QStringList>
#include <vector>

struct TShortcutRow {
    QString window; // the window's title without the program's name
    QString action; // the action's text without its mnemonic ('&')
    QString keys; // the key sequences in the platform's notation, ", " between two of them
    bool operator==(const TShortcutRow&) const = default;
};

class TShortcutList {
public:
    // One action's sequences (each in QKeySequence::PortableText, e.g. "Ctrl+J"); an action without any is
    // left out.
    void Add(const QString& window, const QString& action, const QStringList& keys);
    const std::vector<TShortcutRow>& Rows() const { return rows_; }
    // "window: keys" for each sequence used by two different actions of one window.
    QStringList Conflicts() const;

    // The text of an action as a list shows it: without its mnemonic markers ("&&" stays one '&') and "...".
    static QString PlainText(const QString& text);
    // A window title without the program's name in front of it ("Sorvane-VX - Audio Player" -> "Audio Player").
    static QString WindowName(const QString& title, const QString& productName);

private:
    struct TEntry {
        QString window, action, key;
    };
    std::vector<TShortcutRow> rows_;
    std::vector<TEntry> entries_; // one per sequence, for the conflicts
};
