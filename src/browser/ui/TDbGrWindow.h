#pragma once
// The database window's widget (first part): the grid of a day's calls with its header (a click sorts by the
// section and marks it with "^"), the menu and tool bar of the window's actions, the navigation buttons and a
// status bar with the "All:" and "Shown:" counts and the status line. Find text and Find time search the grid;
// Delete asks first. The actions whose work belongs to other windows (play, export, archive, caller-ID,
// statistics, settings, backup and the database modes) are shown disabled, their hint saying so, until those
// hooks are given (SetActionHook).
//
// The view reads and calls its core objects: the cursor it shows is handed to it (SetTable), the status line
// comes from the database window's core (ShowStatus), the search text from the find comment.

#include <QMainWindow>
#include <QTime>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class TPVXDataGrid;
class TPVXTable;
class Tfrm_SvDbGr;
class Tfrm_SvFndCom;

class TDbGrWindow : public QMainWindow {
    Q_OBJECT
public:
    TDbGrWindow(Tfrm_SvDbGr* core, Tfrm_SvFndCom& find, QWidget* parent = nullptr);
    ~TDbGrWindow() override;

    TPVXDataGrid* Grid() const { return m_grid; }
    // The list cursor shown; the sort of the core's SortIndex is applied to it.
    void SetTable(TPVXTable* table);
    // Sorts by a header section (0 none, 1..5 the columns) and marks it.
    void SetSortIndex(int index);
    int SortIndex() const { return m_sortIndex; }
    // The "All:" count (records of the day that are available); "Shown:" is the grid's row count.
    void SetAllCount(int count);
    QString AllText() const;
    QString ShownText() const;
    QString StatusText() const;
    QComboBox* ChannelBox() const { return m_channels; }

    // The actions by their object names ("Act_RecPlay", "Act_DB_FindText", ...).
    QAction* Action(const QString& name) const;
    // Gives an action its work and enables it (the hooks of the windows that do it).
    void SetActionHook(const QString& name, std::function<void()> hook);

    // Find time's question (the time dialog unless replaced).
    std::function<bool(QTime& time)> AskTime;
    // Delete's question (a Yes/No box unless replaced).
    std::function<bool(const QString& question)> Confirm;

    // Captions, menus and hints in the current language.
    void Retranslate();

public Q_SLOTS:
    // What the core's RefreshView asks for: the list cursor filtered again and the counts brought up to date.
    void RefreshView();
    void FindText();
    void FindTime();
    void DeleteRecords();

private:
    Tfrm_SvDbGr* m_core;
    Tfrm_SvFndCom& m_find;
    TPVXDataGrid* m_grid;
    TPVXTable* m_table = nullptr;
    QLabel* m_all;
    QLabel* m_shown;
    QLabel* m_status;
    QComboBox* m_channels;
    int m_sortIndex = 0;
    int m_allCount = 0;
    QTime m_findTime = QTime::currentTime();
    struct Act {
        const char* name;
        const char* text;
        const char* waitsFor; // the window whose work it is, while its hook is missing
        QAction* action;
    };
    std::vector<Act> m_actions;

    QAction* addAction(QMenu* menu, const char* name, const char* text, const char* waitsFor,
                       const QKeySequence& keys = {});
    void updateCounts();
};
