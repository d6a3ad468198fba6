// Where a window comes back: a save and a restore with a real frame give the same numbers (no creep), a
// window off every screen (a screen gone, a higher scaling) comes back onto one, and a first place is centred.

#include "config/WindowPlacement.h"

#include <gtest/gtest.h>

namespace {

// A window manager's frame: 4 px borders and a 28 px title bar.
const QMargins frame(4, 28, 4, 4);

} // namespace

TEST(WindowPlacement, SaveAndRestoreGiveTheSameNumbersAtEveryRestart)
{
    TWindowGeometry kept{.Left = 300, .Top = 60, .Width = 1000, .Height = 600, .Visible = true};
    for (int restart = 0; restart < 4; ++restart) {
        // The window manager puts the client area inside the frame at the kept corner.
        const QRect client = WindowPlacement::ClientRect(kept, frame);
        EXPECT_EQ(client.topLeft(), QPoint(304, 88));
        kept = WindowPlacement::Kept(client, frame, true);
        EXPECT_EQ(kept.Left, 300) << restart;
        EXPECT_EQ(kept.Top, 60) << restart;
        EXPECT_EQ(kept.Width, 1000) << restart;
        EXPECT_EQ(kept.Height, 600) << restart;
    }
}

TEST(WindowPlacement, AFrameOffEveryScreenComesBackOntoOne)
{
    const QRect wide(0, 0, 1600, 900);
    // 1600x900 at 1.75x scaling: 914x514 device-independent pixels.
    const QRect scaled(0, 0, 914, 514);
    const QList<QRect> two{QRect(0, 0, 1600, 900), QRect(1600, 0, 1280, 1024)};
    const struct {
        const char* name;
        QRect frame;
        QList<QRect> screens;
        QRect expected;
    } cases[] = {
        {"on screen: unchanged", QRect(100, 50, 1008, 632), {wide}, QRect(100, 50, 1008, 632)},
        {"title above the top", QRect(100, -20, 600, 400), {wide}, QRect(100, 0, 600, 400)},
        {"on a screen that is gone", QRect(3000, 200, 600, 400), {wide}, QRect(1000, 200, 600, 400)},
        {"larger than a scaled screen", QRect(300, 100, 1008, 632), {scaled}, QRect(0, 0, 914, 514)},
        {"on the second screen: unchanged", QRect(1700, 100, 600, 400), two, QRect(1700, 100, 600, 400)},
        {"across both, title partly off the second", QRect(2500, 100, 600, 400), two, QRect(2280, 100, 600, 400)},
        {"no screens known: unchanged", QRect(-500, -500, 10, 10), {}, QRect(-500, -500, 10, 10)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowPlacement::OnScreen(c.frame, c.screens, 28), c.expected) << c.name;
}

TEST(WindowPlacement, AFirstPlaceIsCentredAndFitsTheScreen)
{
    EXPECT_EQ(WindowPlacement::Centred(QRect(0, 0, 1600, 900), QSize(1000, 600)), QRect(300, 150, 1000, 600));
    EXPECT_EQ(WindowPlacement::Centred(QRect(0, 0, 914, 514), QSize(1000, 600)), QRect(0, 0, 914, 514));
}

// A message opens centred on the window that asked; one the window cannot hold (the channel bar along the top)
// opens centred on the screen instead of over the bar; never beyond the screen.
TEST(WindowPlacement, AMessageOpensCentredOnItsWindowOrItsScreen)
{
    const QRect screen(0, 0, 1600, 900);
    const QSize box(400, 200);
    const struct {
        const char* what;
        QRect owner;
        QRect expected;
    } cases[] = {
        {"the database window", QRect(300, 150, 1000, 600), QRect(600, 350, 400, 200)},
        {"the bar along the top", QRect(0, 0, 1600, 60), QRect(600, 350, 400, 200)},
        {"a window half off the right edge", QRect(1400, 300, 600, 400), QRect(1200, 400, 400, 200)},
        {"a window above the top", QRect(100, -250, 600, 300), QRect(200, 0, 400, 200)},
        {"no window", QRect(), QRect(600, 350, 400, 200)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowPlacement::DialogOver(c.owner, box, screen), c.expected) << c.what;
    EXPECT_EQ(WindowPlacement::DialogOver(QRect(0, 0, 3000, 3000), QSize(2000, 1000), screen), screen)
        << "larger than the screen: fitted to it";
}
