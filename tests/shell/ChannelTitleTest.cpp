// Channel titles in either language: the default follows the language, a title the user typed stays as typed.

#include "shell/Tfrm_SvMain.h"

#include "i18n/LangState.h"
#include "i18n/TDict.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

TEST(ChannelTitles, DefaultsFollowTheLanguageTypedTitlesStay)
{
    ASSERT_TRUE(Dict().UseDictionary(QStringLiteral(SORVA_SOURCE_DIR "/share/lng/SvVX.lng")));
    const auto english = qScopeGuard([] { Dict().SetLanguage(0); });
    TMainSettings s;
    s.Chnl_Title[4] = QStringLiteral("Dispatch A");
    s.Chnl_Title[5] = QStringLiteral("Канал-5"); // kept by a run in Russian before the default was kept in English
    struct Case {
        int language, channel;
        const char* shown;
    };
    const Case cases[] = {
        {0, 3, "Channel-3"}, {1, 3, "Канал-3"},   {0, 4, "Dispatch A"}, {1, 4, "Dispatch A"},
        {1, 5, "Канал-5"},   {1, 16, "Канал-16"}, {0, 0, ""},           {0, 17, ""},
    };
    for (const Case& c : cases) {
        Dict().SetLanguage(c.language);
        EXPECT_EQ(s.ShownTitle(c.channel), QString::fromUtf8(c.shown)) << c.channel << " in language " << c.language;
    }
    // What an editor gives back is kept in English when it is the default, so the next language shows its own.
    Dict().SetLanguage(1);
    EXPECT_EQ(TMainSettings::StoredTitle(3, QStringLiteral("Канал-3")), "Channel-3");
    EXPECT_EQ(TMainSettings::StoredTitle(3, QStringLiteral("Channel-3")), "Channel-3");
    EXPECT_EQ(TMainSettings::StoredTitle(3, QStringLiteral("Канал-4")), "Канал-4"); // another channel's: typed
    EXPECT_EQ(TMainSettings::StoredTitle(3, QStringLiteral("Radio")), "Radio");
}
