#pragma once
// Where a message box or dialog opens: over the window that asked, by WindowPlacement::DialogOver (centred on
// it, or on its screen when it is too small to hold the box, as the channel bar is). Call it just before the
// box is shown; the window manager keeps the place given.

class QWidget;

void PlaceOverOwner(QWidget& dialog, const QWidget* owner);
