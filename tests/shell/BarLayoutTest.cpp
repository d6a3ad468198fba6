// How the channel bar fits its screen: panels per line for the usual screens at 100 % and 175 %, and every
// line within the screen.

#include "shell/BarLayout.h"

#include <gtest/gtest.h>

#include <cmath>

using BarLayout::Arrange;
using BarLayout::TGrid;
using BarLayout::TMetrics;

// A horizontal bar: panels of 260 px with 1 px between them, 80 px for the caption, the buttons and the margins.
// A line of n panels takes 80 + 261 n - 1 px, so a screen of W device-independent px holds (W - 79) / 261.
// At 175 % the screens are 585, 731, 914 and 1097 px wide.
TEST(BarLayout, PanelsPerRowForTheUsualScreens)
{
    const TMetrics horizontal{.panel = 260, .spacing = 1, .reserved = 80};
    struct Case {
        int channels;
        int pixels;
        double scale;
        TGrid grid;
    };
    const Case cases[] = {
        // 1024 px: 3 fit.            1280: 4 fit.             1600: 5 fit.             1920: 7 fit.
        {1, 1024, 1, {1, 1}},
        {1, 1280, 1, {1, 1}},
        {1, 1600, 1, {1, 1}},
        {1, 1920, 1, {1, 1}},
        {4, 1024, 1, {2, 2}},
        {4, 1280, 1, {4, 1}},
        {4, 1600, 1, {4, 1}},
        {4, 1920, 1, {4, 1}},
        {8, 1024, 1, {3, 3}},
        {8, 1280, 1, {4, 2}},
        {8, 1600, 1, {4, 2}},
        {8, 1920, 1, {4, 2}},
        {16, 1024, 1, {3, 6}},
        {16, 1280, 1, {4, 4}},
        {16, 1600, 1, {4, 4}},
        {16, 1920, 1, {6, 3}},
        // 175 %: 585 px: 1 fits.     731: 2 fit.              914: 3 fit.              1097: 3 fit.
        {1, 1024, 1.75, {1, 1}},
        {1, 1280, 1.75, {1, 1}},
        {1, 1600, 1.75, {1, 1}},
        {1, 1920, 1.75, {1, 1}},
        {4, 1024, 1.75, {1, 4}},
        {4, 1280, 1.75, {2, 2}},
        {4, 1600, 1.75, {2, 2}},
        {4, 1920, 1.75, {2, 2}},
        {8, 1024, 1.75, {1, 8}},
        {8, 1280, 1.75, {2, 4}},
        {8, 1600, 1.75, {3, 3}},
        {8, 1920, 1.75, {3, 3}},
        {16, 1024, 1.75, {1, 16}},
        {16, 1280, 1.75, {2, 8}},
        {16, 1600, 1.75, {3, 6}},
        {16, 1920, 1.75, {3, 6}},
    };
    for (const Case& c : cases) {
        const TGrid g = Arrange(c.channels, c.pixels, c.scale, horizontal);
        const std::string name =
            std::to_string(c.channels) + " channels at " + std::to_string(c.pixels) + " px x" + std::to_string(c.scale);
        EXPECT_EQ(g.perLine, c.grid.perLine) << name;
        EXPECT_EQ(g.lines, c.grid.lines) << name;
        // Every channel has a place, no line is empty, and a line fits the screen.
        EXPECT_GE(g.perLine * g.lines, c.channels) << name;
        EXPECT_LT(g.perLine * (g.lines - 1), c.channels) << name;
        const int width = horizontal.reserved + g.perLine * horizontal.panel + (g.perLine - 1) * horizontal.spacing;
        EXPECT_LE(width, int(std::floor(c.pixels / c.scale))) << name;
    }
}

TEST(BarLayout, ColumnsOfAVerticalBarAndTheEdges)
{
    // A vertical bar: panels 28 px high, 1 px apart, 30 px for the caption row; 900 px hold 30 panels, 768 px
    // at 175 % (438 px) hold 14, 600 px at 200 % (300 px) hold 9.
    const TMetrics vertical{.panel = 28, .spacing = 1, .reserved = 30};
    EXPECT_EQ(Arrange(16, 900, 1, vertical), (TGrid{16, 1}));
    EXPECT_EQ(Arrange(16, 768, 1.75, vertical), (TGrid{8, 2}));
    EXPECT_EQ(Arrange(16, 600, 2, vertical), (TGrid{8, 2}));
    EXPECT_EQ(Arrange(15, 600, 2, vertical), (TGrid{8, 2}));
    // A screen too small for one panel still shows every channel, one per line.
    EXPECT_EQ(Arrange(3, 20, 1, vertical), (TGrid{1, 3}));
    // Nothing to show; a scale that is no scale is taken as 100 %.
    EXPECT_EQ(Arrange(0, 1600, 1, vertical), (TGrid{0, 0}));
    EXPECT_EQ(Arrange(16, 900, 0, vertical), (TGrid{16, 1}));
}
