#pragma once
// How the channel bar fits its screen, decided without a screen: how many channel panels go on one row (a
// horizontal bar) or in one column (a vertical bar), so that the bar never reaches past the screen's available
// area and every channel stays in reach. The widget measures its panels and the screen; this decides.

namespace BarLayout {

// The sizes along the bar's direction (widths for a horizontal bar, heights for a vertical one), in the
// widget's own (device-independent) pixels.
struct TMetrics {
    int panel = 0; // one channel panel
    int spacing = 0; // between two panels of a line
    int reserved = 0; // what the rest of the bar takes beside a line: caption, buttons, margins
};

// The panels in lines: perLine panels in each line (the last one may hold fewer), lines of them.
struct TGrid {
    int perLine = 0;
    int lines = 0;
    bool operator==(const TGrid&) const = default;
};

// The grid of `channels` panels on a screen whose available extent along the bar is `screenPixels` device
// pixels at the desktop's scale `scale` (1.75 for 175 %): as many panels in a line as fit beside what is
// reserved, at least one, then the lines evened out (16 panels where 12 fit make two lines of 8, not 12 and 4).
// No channels: an empty grid.
TGrid Arrange(int channels, int screenPixels, double scale, const TMetrics& metrics);

} // namespace BarLayout
