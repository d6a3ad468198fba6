#pragma once
// The system journal window: the day's journal read-only (no wrap, both scroll bars), the name of the day file
// (Enter or a change reloads it, a double click browses), "Load system journal" and "Print system journal"
// (the platform's print dialog, which also prints to a PDF file). What it shows comes from Tfrm_SysJrn.

#include <QWidget>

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

    // Shows today's journal (the window's "on show").
    void ShowToday();
    void LoadName(const QString& name);
    void Browse();
    void Print();
    QPlainTextEdit* View() const { return view_; }
    QLineEdit* NameEdit() const { return name_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void retranslate();
    Tfrm_SysJrn& core_;
    TRegDisp* disp_;
    QLineEdit* name_ = nullptr;
    QPlainTextEdit* view_ = nullptr;
    QPushButton* load_ = nullptr;
    QPushButton* print_ = nullptr;
};
