#include "controls/ui/WindowGeometry.h"

#include "config/WindowPlacement.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// The frame around the client area; before the window manager framed the window, an estimate for the title
// strip so that the on-screen check still sees the title bar.
constexpr int EstimatedTitleHeight = 30;

QMargins frameOf(const QWidget& w)
{
    const QRect outer = w.frameGeometry();
    const QRect inner = w.geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

QList<QRect> availableScreens()
{
    QList<QRect> areas;
    for (const QScreen* s : QGuiApplication::screens())
        areas.append(s->availableGeometry());
    return areas;
}

} // namespace

void AttachWindowGeometry(QWidget& window, TRegDisp& disp, const TGeometryOptions& options)
{
    QPointer<QWidget> w(&window);
    TRegDisp* d = &disp;
    disp.SetGeometryTarget(
        [w] {
            if (!w)
                return TWindowGeometry{};
            return WindowPlacement::Kept(w->geometry(), frameOf(*w), w->isVisible());
        },
        [w, d, options](const TWindowGeometry& g) {
            if (!w)
                return;
            TWindowGeometry kept = g;
            kept.Width = std::max(kept.Width, options.MinSize.width());
            kept.Height = std::max(kept.Height, options.MinSize.height());
            const bool first = options.FirstSize.isValid() && g.Left == d->DflLeft && g.Top == d->DflTop
                && g.Width == d->DflWidth && g.Height == d->DflHeight;
            const QMargins frame = frameOf(*w);
            const int title = std::max(frame.top(), EstimatedTitleHeight);
            QRect outer;
            if (first && QGuiApplication::primaryScreen()) {
                const QSize size(options.FirstSize.width() + frame.left() + frame.right(),
                                 options.FirstSize.height() + title + frame.bottom());
                outer = WindowPlacement::Centred(QGuiApplication::primaryScreen()->availableGeometry(), size);
            } else {
                outer = QRect(kept.Left, kept.Top, kept.Width + frame.left() + frame.right(),
                              kept.Height + title + frame.bottom());
                outer = WindowPlacement::OnScreen(outer, availableScreens(), title);
            }
            // move() places the frame; resize() sizes the client area.
            w->move(outer.topLeft());
            w->resize(std::max(options.MinSize.width(), outer.width() - frame.left() - frame.right()),
                      std::max(options.MinSize.height(), outer.height() - title - frame.bottom()));
            if (options.ApplyVisible)
                options.ApplyVisible(g.Visible);
        });
}

void DetachWindowGeometry(TRegDisp& disp)
{
    disp.SetGeometryTarget(nullptr, nullptr);
}
