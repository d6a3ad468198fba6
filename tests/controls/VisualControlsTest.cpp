// The visual controls show what they are given within their bounds, and every icon we ship is a valid drawing.

#include "controls/ui/Icons.h"
#include "controls/ui/VisualControls.h"
#include "i18n/LangState.h"

#include <QDir>
#include <QTest>
#include <QSvgRenderer>

#include <gtest/gtest.h>

// Feeds controls values inside and outside their limits and checks what they report, then loads
// the icons by name. Each test builds its own controls; what they share is the program language,
// which one number box test switches and sets back to 0, because the test before it expects a
// point.
TEST(LevelBar, FillsInProportionWithinItsRange)
{
    TLevelBar bar;
    bar.SetRange(0, 40);
    struct Case {
        int position;
        int filled; // of 200 pixels
    };
    // The width is position / 40 * 200, so 10 gives 50; -5 and 55 are held at the ends of the
    // range.
    const Case cases[] = {{0, 0}, {20, 100}, {40, 200}, {-5, 0}, {55, 200}, {10, 50}};
    for (const Case& c : cases) {
        bar.SetPosition(c.position);
        EXPECT_EQ(bar.FilledWidth(200), c.filled) << c.position;
    }
}

TEST(NumberBox, KeepsValuesWithinItsBoundsAndReadsACommaAsThePoint)
{
    TNumberBox box;
    box.SetBounds(1, 60, 0);
    box.setValue(100);
    EXPECT_EQ(box.value(), 60);
    box.setValue(-3);
    EXPECT_EQ(box.value(), 1);
    box.SetBounds(0, 100, 1);
    box.setFocus();
    // Typed keys replace selected text; otherwise they would go into the number already shown.
    box.selectAll();
    QTest::keyClicks(&box, QStringLiteral("12,5"));
    box.interpretText();
    EXPECT_DOUBLE_EQ(box.value(), 12.5);
    EXPECT_EQ(box.text(), QStringLiteral("12.5"));
}

// The box writes numbers in the program's language and reads either separator in both.
TEST(NumberBox, WritesTheLanguagesDecimalSeparatorAndReadsEither)
{
    struct Case {
        int language;
        const char *typed, *shown;
    };
    const Case cases[] = {{0, "7,5", "7.5"}, {0, "7.5", "7.5"}, {1, "7.5", "7,5"}, {1, "7,5", "7,5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Set before the box is made, so each case has a box that starts out in its language.
        LangState::SetCurrentLanguage(c.language);
        TNumberBox box;
        box.SetBounds(0, 100, 1);
        box.setFocus();
        box.selectAll();
        QTest::keyClicks(&box, QString::fromLatin1(c.typed));
        box.interpretText();
        EXPECT_DOUBLE_EQ(box.value(), 7.5);
        EXPECT_EQ(box.text(), QString::fromLatin1(c.shown));
    }
    LangState::SetCurrentLanguage(0);
}

TEST(PercentBar, ShowsTheShareAndSurvivesAnEmptyWhole)
{
    TPercentBar bar;
    bar.SetPart(1, 4);
    EXPECT_EQ(bar.value(), 25);
    // A share of nothing counts as 0; 7 of 5 below would be 140 percent and stops at 100.
    bar.SetPart(5, 0);
    EXPECT_EQ(bar.value(), 0);
    bar.SetPart(7, 5);
    EXPECT_EQ(bar.value(), 100);
}

TEST(TwoStateButton, SetDownChangesTheStateWithoutAClick)
{
    TTwoStateButton b(QStringLiteral("auto"));
    int clicks = 0;
    // Qt emits toggled on a programmed setChecked too, so a count of 0 means the state changed
    // silently.
    QObject::connect(&b, &QAbstractButton::toggled, [&] { ++clicks; });
    b.SetDown(true);
    EXPECT_TRUE(b.isChecked());
    EXPECT_EQ(clicks, 0);
}

TEST(Icons, EveryShippedIconIsAValidDrawing)
{
    QStringList names = {QStringLiteral("sorva"),     QStringLiteral("auto_up"),     QStringLiteral("auto_down"),
                         QStringLiteral("manual_up"), QStringLiteral("manual_down"), QStringLiteral("close"),
                         QStringLiteral("minimize")};
    for (int k = 0; k < 6; ++k)
        names << QStringLiteral("sorva") + QString::number(k);
    // The sixteen patterns of the low four bits, written as eight binary digits: 5 gives 00000101.
    for (int bits = 0; bits < 16; ++bits)
        names << QStringLiteral("%1").arg(bits, 8, 2, QLatin1Char('0'));
    for (const QString& n : names) {
        QSvgRenderer r(IconFile(n));
        EXPECT_TRUE(r.isValid()) << n.toStdString();
        EXPECT_FALSE(SvgIcon(n).isNull()) << n.toStdString();
    }
    // An unknown name gives a null icon, so the null check in the loop is able to fail.
    EXPECT_TRUE(SvgIcon(QStringLiteral("no-such-icon")).isNull());
}
