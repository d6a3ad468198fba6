#pragma once
// The keyboard shortcut list (Help menu): one table of every shortcut the program's windows register, read from
// their actions and shortcut objects each time the list opens, in the current language. F1 opens its help topic.

#include "shell/ShortcutList.h"

#include <QDialog>

class QTableWidget;

// Walks every top-level window of the program (shown or not) for its actions and shortcut objects with keys.
TShortcutList CollectShortcuts();

class TShortcutWindow : public QDialog {
    Q_OBJECT
public:
    explicit TShortcutWindow(QWidget* parent = nullptr);
    // Collects the shortcuts again and fills the table.
    void Refresh();
    QTableWidget* Table() const { return table_; }

    static constexpr const char* HelpTopic = "keys.htm";

private:
    QTableWidget* table_;
};

// Opens the list of the run (made on first use, a child of no window; freed at the end of the program).
void ShowShortcutList();
