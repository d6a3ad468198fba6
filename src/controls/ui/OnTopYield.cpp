#include "controls/ui/OnTopYield.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

TOnTopYield::TOnTopYield(QWidget& window)
    : QObject(&window)
    , window_(window)
{
    qApp->installEventFilter(this);
}

TOnTopYield::~TOnTopYield()
{
    qApp->removeEventFilter(this);
}

bool TOnTopYield::counts(const QWidget* w)
{
    if (!w || !w->isWindow())
        return false;
    switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop: return false;
    default: return true;
    }
}

bool TOnTopYield::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide)
        return false;
    if (watched == &window_) {
        if (type == QEvent::Hide && !others_.isEmpty()) {
            // Closed while others are open: it leaves with its own flags back.
            others_.clear();
            apply();
        }
        return false;
    }
    if (type == QEvent::Show) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!window_.isVisible() || !counts(w) || others_.contains(w))
            return false;
        if (others_.isEmpty())
            wanted_ = window_.windowFlags() & Qt::WindowStaysOnTopHint;
        others_.insert(w);
        // A window deleted while shown sends no Hide.
        connect(w, &QObject::destroyed, this, [this](QObject* gone) {
            if (others_.remove(gone))
                apply();
        });
        apply();
    } else if (others_.remove(watched)) {
        apply();
    }
    return false;
}

void TOnTopYield::apply()
{
    if (!wanted_)
        return;
    const bool onTop = others_.isEmpty();
    const Qt::WindowFlags flags = window_.windowFlags();
    if (bool(flags & Qt::WindowStaysOnTopHint) == onTop)
        return;
    const Qt::WindowFlags changed = onTop ? flags | Qt::WindowStaysOnTopHint : flags & ~Qt::WindowStaysOnTopHint;
    // setWindowFlags() would hide the window and show it again over its child.
    window_.overrideWindowFlags(changed);
    if (QWindow* handle = window_.windowHandle())
        handle->setFlags(changed);
}
