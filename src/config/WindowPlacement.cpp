#include "config/WindowPlacement.h"

#include <algorithm>

namespace WindowPlacement {

QRect ClientRect(const TWindowGeometry& kept, const QMargins& frame)
{
    return QRect(kept.Left + frame.left(), kept.Top + frame.top(), kept.Width, kept.Height);
}

TWindowGeometry Kept(const QRect& client, const QMargins& frame, bool visible)
{
    return TWindowGeometry{.Left = client.left() - frame.left(),
                           .Top = client.top() - frame.top(),
                           .Width = client.width(),
                           .Height = client.height(),
                           .Visible = visible};
}

QRect OnScreen(const QRect& frame, const QList<QRect>& screens, int titleHeight)
{
    if (screens.isEmpty())
        return frame;
    const QRect title(frame.left(), frame.top(), frame.width(), std::max(1, std::min(titleHeight, frame.height())));
    for (const QRect& s : screens)
        if (s.contains(title.topLeft()) && s.contains(title.topRight()))
            return frame;
    // The screen it overlaps most, else the first.
    QRect best = screens.front();
    qint64 bestArea = 0;
    for (const QRect& s : screens) {
        const QRect common = s.intersected(frame);
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            bestArea = area;
            best = s;
        }
    }
    QRect placed(frame.topLeft(), frame.size().boundedTo(best.size()));
    placed.moveLeft(std::clamp(placed.left(), best.left(), best.right() + 1 - placed.width()));
    placed.moveTop(std::clamp(placed.top(), best.top(), best.bottom() + 1 - placed.height()));
    return placed;
}

QRect Centred(const QRect& screen, const QSize& size)
{
    const QSize fitted = size.boundedTo(screen.size());
    QRect r(QPoint(0, 0), fitted);
    r.moveCenter(screen.center());
    return r;
}

QRect DialogOver(const QRect& owner, const QSize& size, const QRect& screen)
{
    const bool holds = owner.isValid() && owner.width() >= size.width() && owner.height() >= size.height();
    QRect r = Centred(holds ? owner : screen, size);
    if (!screen.isValid())
        return r;
    r.setSize(r.size().boundedTo(screen.size()));
    r.moveLeft(std::clamp(r.left(), screen.left(), screen.right() + 1 - r.width()));
    r.moveTop(std::clamp(r.top(), screen.top(), screen.bottom() + 1 - r.height()));
    return r;
}

} // namespace WindowPlacement
