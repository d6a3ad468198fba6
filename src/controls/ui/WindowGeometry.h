#pragma once
// One way for every window to hand its bounds to its configuration dispatcher and take them back (the rules
// are WindowPlacement's): kept as the frame's corner and the client area's size, restored with move() at the
// frame's corner, so a window does not creep upward at each restart, and kept on a visible screen.

#include "config/TRegDisp.h"

#include <QSize>

#include <functional>

class QWidget;

struct TGeometryOptions {
    // The smallest client area a restore gives.
    QSize MinSize{320, 200};
    // When valid: the first-start size; bounds equal to the window's designed ones are taken for a first
    // start and the window is centred on the primary screen at this size.
    QSize FirstSize;
    // Applies the visibility after the bounds (empty: the window's visibility is left alone).
    std::function<void(bool visible)> ApplyVisible;
};

// Attaches `window` to `disp` until DetachWindowGeometry or the window's end.
void AttachWindowGeometry(QWidget& window, TRegDisp& disp, const TGeometryOptions& options = {});
void DetachWindowGeometry(TRegDisp& disp);
