#pragma once
// The system journal window: the day's journal read-only (no wrap, both scroll bars), the name of the day file
// (Enter or a change reloads it, a double click browses), "Load system journal" and "Print system journal"
// (the platform's print dialog, which also prints to a PDF file). What it shows comes from Tfrm_SysJrn, which
// lines of it from TJournalLines: a text and a level filter, repeats folded.
//
// It opens at the newest line and follows new ones while today's journal is shown (read again every second
// while the window is visible): the "Follow new lines" box is on as long as the view is at its end; scrolling up
// turns it off, so what the user reads stays put; turning it on (or scrolling to the end) goes on following.

#include "shell/JournalLines.h"
#include "shell/JournalTail.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TRegDisp;
class Tfrm_SysJrn;

class TSysJrnWindow : public QWidget {
    Q_OBJECT
public:
    TSysJrnWindow(Tfrm_SysJrn& core, TRegDisp* disp, QWidget* parent = nullptr);
    ~TSysJrnWindow() override;

    // Shows today's journal (the window's "on show") at its newest line and brings the window to the front, out
    // of its minimised state.
    void ShowToday();
    // Reads the shown day file again when it has grown (what the follow timer does).
    void Reload();
    void LoadName(const QString& name);
    void Browse();
    void Print();
    // The file chooser's filter: "System journal (*.JRN *.jrn)" in the current language.
    static QString FileFilter();
    QPlainTextEdit* View() const { return view_; }
    QLineEdit* NameEdit() const { return name_; }
    QLineEdit* FilterEdit() const { return filter_; }
    QComboBox* LevelBox() const { return level_; }
    QCheckBox* FollowBox() const { return follow_; }
    const TJournalLines& Lines() const { return lines_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void retranslate();
    // Puts the journal's text in the view; at its end when following, else where the view was.
    void showText(const QString& text);
    void showLines();
    // Changes the view's text: it stays where the user reads, or follows the newest line.
    void changeView(const std::function<void()>& change);
    void readShown();
    void applyFilter();
    // The view at the newest line.
    void toNewest();
    void scrolled(int value);
    Tfrm_SysJrn& core_;
    TRegDisp* disp_;
    QLineEdit* name_ = nullptr;
    QPlainTextEdit* view_ = nullptr;
    QPushButton* load_ = nullptr;
    QPushButton* print_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QComboBox* level_ = nullptr;
    QCheckBox* follow_ = nullptr;
    QLabel* count_ = nullptr;
    TJournalLines lines_;
    QTimer poll_;
    TJournalTail tail_; // reads the shown file of the journal folder as it grows
    bool inFolder_ = false; // the shown file is one of the journal folder (a file of another folder is read once)
    bool today_ = false; // the shown file is today's journal
    bool placing_ = false; // the window moves the view itself (not the user scrolling)
};
