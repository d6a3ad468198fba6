// The player's window over its core: the buttons follow the core's state, the keys do what the window promises
// (Space play/pause, Page Down next, L loop, F fragment with its marks, Escape stop), and closing it removes the
// play folder. The sound goes to a null output that runs as fast as it is fed.

#include "support/TestSound.h"
#include "platform/audio/TNullPlaybackDevice.h"
#include "pack/ExportNames.h"
#include "player/Tfrm_SvPlr.h"
#include "player/ui/TPlrWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include <sndfile.h>

namespace {

class PlayerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = dir.path() + "/Play/";
        QDir().mkpath(folder);
        const QDateTime start(QDate(2026, 12, 14), QTime(9, 5, 7));
        for (int k = 0; k < 2; ++k)
            ASSERT_TRUE(WriteTestSound(folder + ExportNames::DefaultName(start.addSecs(60 * k), 2, TExportFormat::Wav),
                                       {{2.0, 0.5, 0}}, 8000, 1, SF_FORMAT_PCM_U8));
        core.SetDeviceFactory([this] { return std::make_unique<TNullPlaybackDevice>(&clock); });
        window = std::make_unique<TPlrWindow>(core);
    }

    QToolButton* button(const char* name) { return window->findChild<QToolButton*>(QString::fromLatin1(name)); }
    void key(Qt::Key k) { QTest::keyClick(window.get(), k); }

    QTemporaryDir dir;
    QString folder;
    TVirtualPlaybackClock clock;
    Tfrm_SvPlr core;
    std::unique_ptr<TPlrWindow> window;
};

} // namespace

TEST_F(PlayerWindowTest, ButtonsAndKeysFollowTheCore)
{
    core.PlayFolder(folder);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(button("spb_Play")->isEnabled());
    EXPECT_TRUE(button("spb_Stop")->isEnabled());
    EXPECT_TRUE(button("spb_Cyc")->isChecked());
    EXPECT_FALSE(button("spb_FrgBegin")->isEnabled());
    auto* track = window->findChild<QSlider*>("trBar_Play");
    ASSERT_TRUE(track);
    EXPECT_EQ(track->maximum(), 1999);

    key(Qt::Key_Space);
    EXPECT_EQ(core.PlayState, int(Tfrm_SvPlr::StatePaused));
    EXPECT_TRUE(button("spb_Pause")->isChecked());
    key(Qt::Key_Space);
    EXPECT_EQ(core.PlayState, int(Tfrm_SvPlr::StatePlaying));

    key(Qt::Key_L);
    EXPECT_FALSE(core.LoopMode);
    EXPECT_FALSE(button("spb_Cyc")->isChecked());
    key(Qt::Key_F);
    EXPECT_TRUE(core.FragmentMode);
    EXPECT_TRUE(button("spb_FrgBegin")->isEnabled());
    EXPECT_TRUE(button("spb_FrgEnd")->isEnabled());

    key(Qt::Key_PageDown);
    EXPECT_EQ(core.SeriesIndex, 2);
    key(Qt::Key_Escape);
    EXPECT_EQ(core.PlayState, int(Tfrm_SvPlr::StateStopped));
    EXPECT_TRUE(button("spb_Play")->isEnabled());
    EXPECT_FALSE(button("spb_Forward")->isEnabled());
    key(Qt::Key_Space);
    EXPECT_EQ(core.PlayState, int(Tfrm_SvPlr::StatePlaying));

    window->close();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_FALSE(core.FileOpen);
}
