#pragma once
// A window that stays on top of the others (the settings dialog) must not cover the windows it opens: a file
// chooser, a message box, a password prompt, the help. While any other window of the program that was shown
// after it is open, it stays on top no more; when the last of them has closed, it is on top again. Menus,
// tooltips and the windows that were open before it do not count.
//
// The stacking hint is changed on the live window (the window manager is told), never by hiding and showing it
// again, so it does not flicker or come back over its child.

#include <QObject>
#include <QPointer>
#include <QSet>

class QWidget;

class TOnTopYield : public QObject {
    Q_OBJECT
public:
    // Watches the program's windows for as long as `window` lives.
    explicit TOnTopYield(QWidget& window);
    ~TOnTopYield() override;

    // The windows it yields to now.
    int Yielding() const { return int(others_.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();
    static bool counts(const QWidget* w);

    QWidget& window_;
    bool wanted_ = false; // the window's own wish to stay on top, as it was when the first other window opened
    QSet<QObject*> others_;
};
