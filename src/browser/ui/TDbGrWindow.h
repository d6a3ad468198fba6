#pragma once
// The database window's widget: the grid of the list (the core's grid model) with its header (a click sorts by
// the section and marks it with "^"), the menus and tool bar of the window's actions, the filter bar (channel
// box, time filter switch and its two times), and a status bar with the "All:" and "Shown:" counts and the
// status line (Ctrl+click opens the packing window).
//
// Every action calls its core operation (Tfrm_SvDbGr): the core decides whether it may run (its hook, client
// and archive mode, the password) and the widget shows that decision: an action the core cannot run now is
// disabled and its hint says why. The widget only gives the core its dialogs (password, Yes/No, date, time,
// the self-closing message). Every action has a key or a menu entry reachable with Alt.

#include "kernel/Provided.h"
#include "db/DbMode.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QTimeEdit;
class QToolButton;
class TPassWrd;
class TPVXDataGrid;
class TPVXTable;
class TTermMsg;
class Tfrm_SvDbGr;
class Tfrm_SvFndCom;
enum class TDbGrAction;

class TDbGrWindow : public QMainWindow {
    Q_OBJECT
public:
    TDbGrWindow(Tfrm_SvDbGr* core, Tfrm_SvFndCom& find, QWidget* parent = nullptr);
    ~TDbGrWindow() override;

    TPVXDataGrid* Grid() const { return grid_; }
    // The list cursor shown; the sort of the core's SortIndex is applied to it.
    void SetTable(TPVXTable* table);
    // Sorts by a header section (0 none, 1..5 the columns) and marks it.
    void SetSortIndex(int index);
    int SortIndex() const { return sortIndex_; }
    // The "All:" count (records of the day that are available); "Shown:" is the grid's row count.
    void SetAllCount(int count);
    QString AllText() const;
    QString ShownText() const;
    QString StatusText() const;
    QLabel* StatusLine() const { return status_; }
    QLabel* BytesLeftLine() const { return bytesLeft_; }
    QComboBox* ChannelBox() const { return channels_; }
    QTimeEdit* TimeStart() const { return timeStart_; }
    QTimeEdit* TimeStop() const { return timeStop_; }

    // "E&xit": ends the recorder through the main window, which asks first (the program sets it). Its key
    // Ctrl+Q closes only this window.
    std::function<void()> CloseMainWindow;
    // "Search &all days": shows the search panel (the program sets it).
    std::function<void()> ShowCallSearch;

    // The actions by their object names ("Act_RecPlay", "Act_DB_FindText", ...).
    QAction* Action(const QString& name) const;

    // Captions, menus and hints in the current language; the enabled state of every action.
    void Retranslate();
    void UpdateActions();

public Q_SLOTS:
    // What the core's RefreshView asks for: the counts brought up to date.
    void RefreshView();
    void FindText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The "All:" count of an active table with a data source.
    int allCountOf(const TPVXTable& table) const;
    Tfrm_SvDbGr* core_;
    Tfrm_SvFndCom& find_;
    TPVXDataGrid* grid_;
    TPVXTable* table_ = nullptr;
    QLabel* all_;
    QLabel* shown_;
    QLabel* status_;
    QLabel* bytesLeft_ = nullptr; // while a comment is edited
    QComboBox* channels_;
    QTimeEdit* timeStart_;
    QTimeEdit* timeStop_;
    QToolButton* modeButton_ = nullptr;
    TPassWrd* password_;
    TTermMsg* termMsg_;
    // The dialogs the core asks through, registered while the window lives.
    class TDialogs;
    std::unique_ptr<TDialogs> dialogs_;
    TRegistration dialogsRegistration_;
    int sortIndex_ = 0;
    bool backWithBar_ = false; // on screen when the bar hid away: shown again when it comes back
    int allCount_ = 0;
    struct Act {
        const char* name;
        const char* text;
        QAction* action;
        int coreAction; // a TDbGrAction the core decides on, or -1
        bool needsRows; // only with rows in the list
    };
    std::vector<Act> actions_;

    QAction* addAction(QMenu* menu, const char* name, const char* text, const QKeySequence& keys = {},
                       int coreAction = -1, bool needsRows = false);
    void updateCounts();
    void applyTimeFilter();
    // The channel box and the time filter switch as the core's filters stand.
    void showFilters();
    void chooseMode(TDbMode mode);
    void retranslateModeButton();
};
