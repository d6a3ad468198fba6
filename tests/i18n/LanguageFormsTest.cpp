// Plural forms by count for texts of one, two and three forms, and the locale numbers are shown in.

#include "i18n/LanguageForms.h"

#include "LngFixture.h"

using namespace LanguageForms;

// The expected indices are 0-based positions in a text split into forms, so the two columns can
// differ for the same count.
TEST(LanguageForms, PluralIndexByCountAndNumberOfForms)
{
    struct Case {
        qint64 count;
        int two; // English: one / other
        int three; // Russian: one / few / many
    };
    // For three forms the last two digits decide: 21, 101 and 1001 end in 1 and take index 0,
    // while 11 and 111 are teens and take index 2, just as 12, 14 and 112 do although 22 and 122
    // take 1. With two forms only 1 itself is singular, so 21 gives 1. The sign does not matter:
    // -1 counts as 1 and -3 as 3.
    const Case cases[] = {
        {0, 1, 2},   {1, 0, 0},   {2, 1, 1},   {4, 1, 1},    {5, 1, 2},  {10, 1, 2}, {11, 1, 2},
        {12, 1, 2},  {14, 1, 2},  {16, 1, 2},  {21, 1, 0},   {22, 1, 1}, {25, 1, 2}, {101, 1, 0},
        {111, 1, 2}, {112, 1, 2}, {122, 1, 1}, {1001, 1, 0}, {-1, 0, 0}, {-3, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PluralIndex(c.count, 2), c.two) << c.count;
        EXPECT_EQ(PluralIndex(c.count, 3), c.three) << c.count;
        EXPECT_EQ(PluralIndex(c.count, 1), 0) << c.count;
        // Four forms have no rule, so index 0 is expected, as with a single form.
        EXPECT_EQ(PluralIndex(c.count, 4), 0) << c.count;
    }
}

TEST(LanguageForms, PluralTextPicksTheFormAndWritesTheCount)
{
    const QString english = QStringLiteral("%1 channel is recording|%1 channels are recording");
    const QString russian = QStringLiteral("Записывает %1 канал|Записывают %1 канала|Записывают %1 каналов");
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    struct Case {
        // The rows that pass a literal bind this reference to a temporary, which lives as long as
        // the array because the array is initialised with braces.
        const QString& text;
        qint64 count;
        QLocale locale;
        QString shown;
    };
    const Case cases[] = {
        {english, 1, QLocale::c(), QStringLiteral("1 channel is recording")},
        {english, 0, QLocale::c(), QStringLiteral("0 channels are recording")},
        {english, 16, QLocale::c(), QStringLiteral("16 channels are recording")},
        {russian, 1, ru, QStringLiteral("Записывает 1 канал")},
        {russian, 3, ru, QStringLiteral("Записывают 3 канала")},
        {russian, 11, ru, QStringLiteral("Записывают 11 каналов")},
        {russian, 16, ru, QStringLiteral("Записывают 16 каналов")},
        // One form for every count; the count in the locale's digits with its group separator.
        {QStringLiteral("Channels: %1"), 2, QLocale::c(), QStringLiteral("Channels: 2")},
        {QStringLiteral("%1 calls"), 12345, QLocale(QLocale::English), QStringLiteral("12,345 calls")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PluralText(c.text, c.count, c.locale), c.shown) << c.count << " " << c.text.toStdString();
}

TEST(LanguageForms, NumbersFollowTheLanguage)
{
    // The language state is shared by the whole process and this test has no fixture, so it resets
    // the state itself, here and at the end.
    LangState::Reset();
    EXPECT_EQ(NumberLocale(), QLocale());
    LangState::SetCurrentLanguage(lnAdditional);
    EXPECT_EQ(NumberLocale().language(), QLocale::Russian);
    EXPECT_EQ(NumberLocale().toString(1.5, 'f', 3), QStringLiteral("1,500"));
    LangState::Reset();
}
