// Light or dark from what the desktop says, in the order of precedence.

#include "shell/ColorScheme.h"

#include <gtest/gtest.h>

// A forced value wins, then the portal, then the GTK theme's name, then the palette; a hint that
// says nothing passes the choice on, and light is the end of the line.
TEST(ColorScheme, TheDesktopsHintsInTheirOrder)
{
    const auto D = TColorScheme::Dark;
    const auto L = TColorScheme::Light;
    struct Case {
        const char* name;
        const char* forced;
        int portal;
        const char* gtk;
        int window, text; // the platform palette's lightness
        TColorScheme scheme;
    };
    // For the portal 1 is dark, 2 is light, 0 is no preference and -1 is unknown. A theme counts
    // as dark by its ending, in any case, so Darkish-Blue does not. A palette is dark when its
    // window is darker than its text, 40 against 230, and needs both values. Forced words ignore
    // case and blanks.
    const Case cases[] = {
        {"nothing known", "", -1, "", -1, -1, L},
        {"portal prefers dark", "", 1, "", -1, -1, D},
        {"portal prefers light over a dark GTK theme", "", 2, "Adwaita:dark", -1, -1, L},
        {"portal without preference, GTK theme dark", "", 0, "Adwaita:dark", -1, -1, D},
        {"GTK theme named -dark", "", -1, "Yaru-Dark", -1, -1, D},
        {"GTK theme light", "", -1, "Adwaita", -1, -1, L},
        {"a theme whose name has dark inside", "", -1, "Darkish-Blue", -1, -1, L},
        {"platform palette dark", "", -1, "", 40, 230, D},
        {"platform palette light", "", -1, "", 240, 10, L},
        {"half a palette known", "", -1, "", 40, -1, L},
        {"portal light over a dark platform palette", "", 2, "", 40, 230, L},
        {"forced dark over a light desktop", " Dark ", 2, "", -1, -1, D},
        {"forced light over a dark desktop", "light", 1, "", -1, -1, L},
        {"a forced value that means nothing", "blue", 1, "", -1, -1, D},
    };
    for (const Case& c : cases) {
        // Fresh hints for each row, so nothing carries over from the one before.
        TSchemeHints h;
        h.forced = QString::fromLatin1(c.forced);
        h.portal = c.portal;
        h.gtkTheme = QString::fromLatin1(c.gtk);
        h.windowLightness = c.window;
        h.textLightness = c.text;
        EXPECT_EQ(SchemeOf(h), c.scheme) << c.name;
    }
}
