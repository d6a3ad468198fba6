#pragma once
// Where a window goes when the configuration gives it back, decided without a screen so that every window
// restores the same way and a test reaches the rules:
//   - the configuration keeps the frame's top-left corner (what a window manager places) and the client
//     area's size; a restore puts the frame back at that corner, so a save and a restore give the same
//     numbers again and the window never creeps by its title bar's height;
//   - a restored frame stays on a visible screen: one whose title bar would be off every screen (a screen that
//     is gone, a higher scaling that shrank the desktop) goes onto the screen it overlaps most (else the
//     first), shrunk to fit and moved inside it;
//   - a window's first start may be centred on the first screen at a size of its own.

#include "config/TRegDisp.h"

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

namespace WindowPlacement {

// The client area for a kept geometry, given the frame's margins around the client area.
QRect ClientRect(const TWindowGeometry& kept, const QMargins& frame);
// What the configuration keeps for a client area (visibility left as given).
TWindowGeometry Kept(const QRect& client, const QMargins& frame, bool visible);
// The frame moved (and shrunk when needed) onto the available areas of the screens; unchanged when its title
// strip (the top `titleHeight` pixels) is on a screen. With no screens it is unchanged.
QRect OnScreen(const QRect& frame, const QList<QRect>& screens, int titleHeight);
// The frame of `size` centred on the screen, at most the screen's size.
QRect Centred(const QRect& screen, const QSize& size);
// Where a message or dialog of `size` opens for the window that asked (its frame): centred on it when the window
// can hold it, else (the channel bar, a strip along the screen's edge) centred on the window's screen; always
// inside the screen.
QRect DialogOver(const QRect& owner, const QSize& size, const QRect& screen);

} // namespace WindowPlacement
