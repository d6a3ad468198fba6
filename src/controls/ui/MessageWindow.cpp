/*
 * Keeps at most one non-modal message dialog, tracked by a guarded pointer that the three
 * functions share. Showing closes the previous dialog, builds a new one on the heap and returns at
 * once. The button only runs the caller's handler; the dialog itself stays until it is closed by
 * hand or through CloseMessageWindow.
 */
#include "controls/ui/MessageWindow.h"

#include "i18n/TDict.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The QPointer turns null by itself when WA_DeleteOnClose destroys the dialog, so a window closed
// by hand is never deleted again.
QPointer<QDialog>& openWindow()
{
    static QPointer<QDialog> window;
    return window;
}

} // namespace

void ShowMessageWindow(const QString& title, const QString& text, int buttons, std::function<void()> onButton,
                       bool stayInFront)
{
    CloseMessageWindow();
    auto* w = new QDialog;
    w->setObjectName(QStringLiteral("frmMessageDlg"));
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(title);
    if (stayInFront)
        w->setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(w);
    auto* label = new QLabel(text, w);
    label->setWordWrap(true); // the window grows in height with the text
    label->setMinimumWidth(320);
    layout->addWidget(label);
    if (buttons & (mbOk | mbCancel)) {
        // With both bits set (4 | 8 = 12) "Ok" wins.
        const QString caption = Dict().Translate((buttons & mbOk) ? QStringLiteral("Ok") : QStringLiteral("Cancel"));
        auto* b = new QPushButton(caption, w);
        b->setObjectName(QStringLiteral("btn_Message"));
        QObject::connect(b, &QPushButton::clicked, w, [handler = std::move(onButton)] {
            if (handler)
                handler();
        });
        layout->addWidget(b, 0, Qt::AlignHCenter);
    }
    if (stayInFront) {
        QObject::connect(qApp, &QApplication::focusChanged, w, [w](QWidget*, QWidget* now) {
            // now is null when the focus leaves the program, so the window takes it back only from
            // the program's own windows.
            if (now && now->window() != w)
                QTimer::singleShot(0, w, [w] { w->activateWindow(); });
        });
    }
    openWindow() = w;
    w->adjustSize();
    w->show();
}

void CloseMessageWindow()
{
    if (QDialog* w = openWindow().data()) {
        openWindow() = nullptr;
        delete w;
    }
}

QDialog* MessageWindow()
{
    return openWindow().data();
}
