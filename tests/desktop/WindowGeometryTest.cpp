// A window attached through the one geometry helper: what it gives back is what it was given (no creep), a
// window stored off every screen comes back onto one, and a first start is centred at the window's first size.

#include "config/TRegDisp.h"
#include "controls/ui/WindowGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

TEST(WindowGeometry, RestoreSaveRoundTripOnScreenAndFirstPlace)
{
    QObject owner;
    owner.setObjectName(QStringLiteral("frm_Test"));
    TRegDisp disp(&owner);
    disp.DflLeft = 112;
    disp.DflTop = 0;
    disp.DflWidth = 440;
    disp.DflHeight = 394;
    QWidget window;
    bool shown = false;
    AttachWindowGeometry(window, disp, {.FirstSize = QSize(600, 400), .ApplyVisible = [&](bool on) {
                                            shown = on;
                                            window.setVisible(on);
                                        }});

    const TWindowGeometry kept{.Left = 40, .Top = 60, .Width = 500, .Height = 300, .Visible = true};
    TWindowGeometry g = kept;
    for (int restart = 0; restart < 3; ++restart) {
        disp.SetGeometry(g);
        g = disp.Geometry();
        EXPECT_EQ(g.Left, kept.Left) << restart;
        EXPECT_EQ(g.Top, kept.Top) << restart;
        EXPECT_EQ(g.Width, kept.Width) << restart;
        EXPECT_EQ(g.Height, kept.Height) << restart;
    }
    EXPECT_TRUE(shown);

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    disp.SetGeometry({.Left = screen.right() + 5000, .Top = -400, .Width = 500, .Height = 300});
    EXPECT_TRUE(screen.contains(window.pos())) << window.pos().x() << "," << window.pos().y();
    EXPECT_FALSE(shown);

    disp.SetGeometry({.Left = 112, .Top = 0, .Width = 440, .Height = 394});
    EXPECT_EQ(window.size(), QSize(600, 400).boundedTo(screen.size()));
    EXPECT_TRUE(screen.contains(window.geometry().center()));

    DetachWindowGeometry(disp);
}
