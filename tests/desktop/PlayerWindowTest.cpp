// The player's window over its core: the buttons follow the core's state, the keys do what the window promises
// (Space play/pause, Page Down next, L loop, F fragment with its marks, Escape stop), and closing it removes the
// play folder. The sound goes to a null output that runs as fast as it is fed.

#include "support/TestSound.h"
#include "platform/audio/TNullPlaybackDevice.h"
#include "pack/ExportNames.h"
#include "player/Tfrm_SvPlr.h"
#include "player/ui/TPlrWindow.h"
#include "shell/ui/TShortcutWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSlider>
#include <QTableWidget>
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

// Left and Right go five seconds (kept inside the record), Shift with them one second; Up and Down change the
// volume, + and - the speed; a click on the oscillogram moves the sound there, and its playhead follows; the
// series line names the record's place.
TEST_F(PlayerWindowTest, KeysVolumeSpeedAndOscillogram)
{
    core.PlayFolder(folder);
    key(Qt::Key_Space); // paused: the keys move the position only
    ASSERT_EQ(core.PlayState, int(Tfrm_SvPlr::StatePaused));
    core.SeekTo(0);
    key(Qt::Key_Right);
    EXPECT_EQ(core.Engine().PositionMs(), 1999);
    key(Qt::Key_Left);
    EXPECT_EQ(core.Engine().PositionMs(), 0);
    QTest::keyClick(window.get(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(core.Engine().PositionMs(), 1000);

    auto* volume = window->findChild<QSlider*>("trBar_Volume");
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->value(), 100);
    key(Qt::Key_Down);
    EXPECT_EQ(core.Volume, 90);
    EXPECT_EQ(core.Engine().Volume(), 90);
    EXPECT_EQ(volume->value(), 90);
    volume->setValue(30);
    EXPECT_EQ(core.Volume, 30);
    key(Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(core.Speed, 1.25);
    EXPECT_DOUBLE_EQ(core.Engine().Speed(), 1.25);
    for (int i = 0; i < 8; ++i)
        key(Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(core.Speed, 0.5); // never below half the pace

    QWidget* osc = window->findChild<QWidget*>("PaintBox_Osc");
    ASSERT_TRUE(osc);
    osc->resize(201, osc->height());
    QTest::mouseClick(osc, Qt::LeftButton, {}, QPoint(50, 10));
    EXPECT_EQ(core.Engine().PositionMs(), 500); // a quarter of 0..1999 ms, to the nearest millisecond
    EXPECT_EQ(core.TrackPos, 500);

    // The buttons' hints name the keys their actions have.
    EXPECT_EQ(button("spb_Forward")->toolTip(),
              "One second forward (" + QKeySequence(Qt::SHIFT | Qt::Key_Right).toString(QKeySequence::NativeText)
                  + ")");
    EXPECT_EQ(button("spb_Stop")->toolTip(), "Stop (Esc)");

    auto* series = window->findChild<QLabel*>("lbl_Series");
    ASSERT_TRUE(series);
    EXPECT_EQ(series->text(), "Call 1 of 2");
    key(Qt::Key_PageDown);
    EXPECT_EQ(series->text(), "Call 2 of 2");
    window->close();
}

// The shortcut list reads the keys where the player makes them: every key of the window, none claimed twice, in
// the language the program runs in.
TEST_F(PlayerWindowTest, TheShortcutListFindsThePlayersKeys)
{
    const TShortcutList list = CollectShortcuts();
    const auto has = [&list](const char* action, const QString& keys) {
        for (const TShortcutRow& row : list.Rows())
            if (row.window == "Audio Player" && row.action == QLatin1String(action))
                return row.keys == keys;
        return false;
    };
    EXPECT_TRUE(has("Five seconds forward", QKeySequence(Qt::Key_Right).toString(QKeySequence::NativeText)));
    EXPECT_TRUE(has("One second backward", QKeySequence(Qt::SHIFT | Qt::Key_Left).toString(QKeySequence::NativeText)));
    EXPECT_TRUE(has("Faster",
                    QKeySequence(Qt::Key_Plus).toString(QKeySequence::NativeText) + ", "
                        + QKeySequence(Qt::Key_Equal).toString(QKeySequence::NativeText)));
    EXPECT_TRUE(has("Help", "F1"));
    EXPECT_TRUE(list.Conflicts().isEmpty()) << list.Conflicts().join("; ").toStdString();
    TShortcutWindow shown;
    EXPECT_GE(shown.Table()->rowCount(), 18);
    EXPECT_EQ(shown.windowTitle(), "Sorvane-VX - Keyboard shortcuts");
}
