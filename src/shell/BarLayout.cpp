/*
 * Converts the screen's extent to logical pixels, counts the panels that fit in one line, and
 * derives an even grid from that count.
 */
#include "shell/BarLayout.h"

#include <algorithm>
#include <cmath>

namespace BarLayout {

TGrid Arrange(int channels, int screenPixels, double scale, const TMetrics& metrics)
{
    if (channels <= 0)
        return {};
    const int logical = scale > 0 ? int(std::floor(screenPixels / scale)) : screenPixels;
    const int room = logical - std::max(0, metrics.reserved);
    const int step = std::max(1, metrics.panel + std::max(0, metrics.spacing));
    // n panels take n * panel + (n - 1) * spacing.
    const int fit = std::clamp((room + std::max(0, metrics.spacing)) / step, 1, channels);
    // Both divisions round up: 9 channels where 4 fit give 3 lines, then 3 panels in each.
    const int lines = (channels + fit - 1) / fit;
    return {.perLine = (channels + lines - 1) / lines, .lines = lines};
}

} // namespace BarLayout
