// The pack tuning window over its core: "Start" fills the size panel, the two play toggles follow the core (one
// releases the other, the end of the sound releases both), and the Russian captions come from the language file.

#include "PackTestUtil.h"
#include "config/Cfg.h"
#include "i18n/LangState.h"
#include "i18n/TDict.h"
#include "pack/Tfrm_SvTune.h"
#include "pack/ui/TTuneDialog.h"
#include "support/TestSound.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QDoubleSpinBox>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class TuneDialog : public ::testing::Test {
protected:
    TuneDialog()
    {
        Cfg.WavDir = dir.path() + QStringLiteral("/Wav/");
        QDir().mkpath(Cfg.WavDir);
        core.Method = 1;
        core.Prepare();
        core.PlayFile = [this](const QString& file, QString*) {
            played << file;
            return true;
        };
        core.StopPlaying = [] {};
    }
    ~TuneDialog() override
    {
        core.CloseWindow();
        Dict().SetLanguage(0);
        LangState::SetCurrentLanguage(0);
    }
    QString text(TTuneDialog& d, const char* name)
    {
        auto* l = d.findChild<QLabel*>(QLatin1String(name));
        return l ? l->text() : QStringLiteral("(no %1)").arg(QLatin1String(name));
    }
    template <typename B> B* button(TTuneDialog& d, const char* name) { return d.findChild<B*>(QLatin1String(name)); }

    QTemporaryDir dir;
    Tfrm_SvTune core;
    QStringList played;
};

} // namespace

TEST_F(TuneDialog, StartFillsThePanelAndTheTogglesFollowTheCore)
{
    ASSERT_TRUE(WriteSoundBytes(core.SourceFile, SyntheticSpeech::Make(100000, 9)));
    TTuneDialog d(core);
    d.show();
    EXPECT_EQ(text(d, "lbl_Compr"), QStringLiteral("??"));
    button<QPushButton>(d, "BtB_Start")->click();
    // The source is 100000 one-byte samples behind a 44-byte WAV header.
    EXPECT_EQ(text(d, "lbl_SourSize"), QStringLiteral("100044"));
    EXPECT_EQ(text(d, "lbl_Compr"), TuneRatioText(core.Ratio) + QStringLiteral(" times"));
    EXPECT_TRUE(button<QPushButton>(d, "BtB_Start")->isEnabled());
    EXPECT_FALSE(d.findChild<QLabel*>(QStringLiteral("lbl_Error"))->isVisibleTo(&d));

    auto* sour = button<QToolButton>(d, "spb_Sour");
    auto* dest = button<QToolButton>(d, "spb_Dest");
    sour->click();
    EXPECT_TRUE(sour->isChecked());
    dest->click();
    EXPECT_FALSE(sour->isChecked());
    EXPECT_TRUE(dest->isChecked());
    // Two clicks give two entries in click order, which shows that the second toggle started its
    // own file and did more than release the first.
    EXPECT_EQ(played, (QStringList{core.SourceFile, core.ResultFile}));
    core.PlaybackEnded();
    EXPECT_FALSE(dest->isChecked());

    // A source that is no WAV: "Error" and the reason under the panel.
    ASSERT_TRUE(WriteAll(core.SourceFile, QByteArray("words, no sound")));
    button<QPushButton>(d, "BtB_Start")->click();
    EXPECT_EQ(text(d, "lbl_Compr"), QStringLiteral("Error"));
    EXPECT_TRUE(d.findChild<QLabel*>(QStringLiteral("lbl_Error"))->isVisibleTo(&d));
    EXPECT_TRUE(text(d, "lbl_Error").contains(QLatin1String("not a WAV file"))) << text(d, "lbl_Error").toStdString();
}

TEST_F(TuneDialog, RussianCaptionsComeFromTheLanguageFile)
{
    ASSERT_TRUE(Dict().UseDictionary(QLatin1String(kLanguageFileName)));
    LangState::SetCurrentLanguage(1);
    Dict().SetLanguage(1);
    Dict().ClearMisses();
    TTuneDialog d(core);
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Sorvane-VX - Настройка упаковки"));
    EXPECT_EQ(text(d, "Lbl_Sour"), QStringLiteral("Источник:"));
    EXPECT_EQ(button<QPushButton>(d, "BtB_Start")->text(), QStringLiteral("Старт"));
    EXPECT_EQ(button<QPushButton>(d, "znB_Cancel")->text(), QStringLiteral("Отмена"));
    EXPECT_EQ(button<QToolButton>(d, "spb_Sour")->toolTip(), QStringLiteral("Воспроизвести"));
    core.Start(); // no source: "???"
    EXPECT_EQ(text(d, "lbl_Compr"), QStringLiteral("???"));
    // ... and a line that says what is missing.
    EXPECT_TRUE(text(d, "lbl_Error").startsWith(QStringLiteral("Нет исходного файла для упаковки: ")))
        << text(d, "lbl_Error").toStdString();
    EXPECT_TRUE(Dict().Misses().isEmpty()) << Dict().Misses().join(QLatin1Char(' ')).toStdString();
}

TEST_F(TuneDialog, TheModalWindowAnswersOkAndCancel)
{
    AttachTuneWindow(core);
    // Both rounds type in 45. Cancel must leave the caller's 90, and OK must hand back 45.
    const struct {
        const char* button;
        bool accepted;
        qint32 quality;
    } cases[] = {{"znB_Cancel", false, 90}, {"znB_OK", true, 45}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Once the window runs: a quality typed in, then the button.
        QTimer::singleShot(0, [&c] {
            auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            auto* box = w ? w->findChild<QDoubleSpinBox*>(QStringLiteral("InV_Q")) : nullptr;
            auto* button = w ? w->findChild<QPushButton*>(QLatin1String(c.button)) : nullptr;
            // Without this branch a renamed control would leave Tune waiting forever. Rejecting
            // each visible dialog lets it return, and the failure is already recorded.
            if (!box || !button) {
                ADD_FAILURE() << "no tuning window with its controls";
                // Never leave the test waiting in the window.
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<QDialog*>(top); d && d->isVisible())
                        d->reject();
                return;
            }
            box->setValue(45);
            button->click();
        });
        qint32 q = 90, x = 32;
        double k = 3.0;
        EXPECT_EQ(core.Tune(1, q, x, k), c.accepted);
        EXPECT_EQ(q, c.quality);
        EXPECT_EQ(x, 32);
        EXPECT_EQ(k, 3.0); // no trial ran: the ratio stays
    }
}
