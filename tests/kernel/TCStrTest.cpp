/*
 * Runs the TCStr helpers on fixed inputs and compares each result with an expected one, so the
 * expected strings serve as the specification of the edge cases. Most tests need nothing but text;
 * the command argument test creates a real file, because the helper takes the true spelling of a
 * path from the file system. Longer sets of cases are tables walked by a loop that prints the
 * input on failure, so a failing row can be identified. The tests share no state and can run in
 * any order.
 */
#include "kernel/TCApp.h"
#include "kernel/TCStr.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(TCStrTest, BeforeAfterReplaceFirstIgnoreCase)
{
    // The search ignores case but the result keeps the input's own letters: "cd" matches "cD" in
    // "abcDEF". A third argument of true leaves the match in the result, so Before gives "abcD"
    // and After gives "cDEF". Without a match both return the whole input.
    EXPECT_EQ(TCStr::Before(QStringLiteral("Name=Value"), QStringLiteral("=")), QStringLiteral("Name"));
    EXPECT_EQ(TCStr::Before(QStringLiteral("abcDEF"), QStringLiteral("cd"), true), QStringLiteral("abcD"));
    EXPECT_EQ(TCStr::Before(QStringLiteral("abc"), QStringLiteral("x")), QStringLiteral("abc"));
    EXPECT_EQ(TCStr::After(QStringLiteral("USER:Anna"), QStringLiteral("user:")), QStringLiteral("Anna"));
    EXPECT_EQ(TCStr::After(QStringLiteral("abcDEF"), QStringLiteral("cd"), true), QStringLiteral("cDEF"));
    EXPECT_EQ(TCStr::After(QStringLiteral("abc"), QStringLiteral("x")), QStringLiteral("abc"));
    // Only the leftmost match is replaced, whatever its case: ".WAV" goes and the later ".wav"
    // stays.
    EXPECT_EQ(TCStr::ReplaceFirst(QStringLiteral("a.WAV.wav"), QStringLiteral(".wav"), QStringLiteral(".mp3")),
              QStringLiteral("a.mp3.wav"));
}

TEST(TCStrTest, ResolveName)
{
    // The expected values append a name directly to this path, so they count on it ending in a
    // separator.
    const QString exe = TCApp::ExePath();
    struct Case {
        QString reference, mask, expected;
    } cases[] = {
        {"", "", ""},
        {"", "Sorva_VX.CFQ", "Sorva_VX.CFQ"}, // no reference: unchanged
        {"/opt/prog/", "Sorva_VX.CFQ", "/opt/prog/Sorva_VX.CFQ"}, // the reference's folder
        {"/opt/prog/x.CFQ", "sub/a.tsk", "/opt/prog/sub/a.tsk"}, // folder relative to the reference's
        {"/opt/prog/x.CFQ", "../a.tsk", "/opt/a.tsk"},
        {"/opt/prog/x.CFQ", "/etc/a.tsk", "/etc/a.tsk"}, // an absolute folder stays
        {"/d/a.wav", "*.mp3", "/d/a.mp3"}, // '*' is the whole reference name
        {"/d/a.wav", "x_*.*", "/d/x_a.wav"},
        {"/d/abcdef.wav", "12|.*", "/d/12cdef.wav"}, // '|' takes the name from its position on
        {"/d/a.wav", ".*", "/d/a.wav"}, // empty name: the reference's
        {"/d/a.wav", "b", "/d/b.wav"}, // empty extension: the reference's
        {"/elsewhere/", "$(LOADER)/Sorva_VX.CFQ", exe + "Sorva_VX.CFQ"},
        {"", "$(loader)/lng/SvVX.lng", exe + "lng/SvVX.lng"}, // compared without regard to case
        {"", "$(LOADER)\\Sorva_VX.CFQ", exe + "Sorva_VX.CFQ"}, // written on another system
    };
    for (const auto& c : cases)
        EXPECT_EQ(TCStr::ResolveName(c.reference, c.mask), c.expected)
            << c.reference.toStdString() << " | " << c.mask.toStdString();
}

TEST(TCStrTest, ResolveAliasReplacesTheFirstMatchingAlias)
{
    // An alias stands for the folder of its entry's path, not for the path itself: "list.txt" is
    // dropped and "$snd/a.wav" becomes "/data/sound/a.wav". The closing slash belongs to the
    // alias, so "$S/" cannot match the start of "$SND/".
    const QList<TAliasEntry> aliases = {{"$SND/", "/data/sound/list.txt"}, {"$S/", "/other/x.txt"}};
    EXPECT_EQ(TCStr::ResolveAlias(QString(), QStringLiteral("$snd/a.wav"), aliases),
              QStringLiteral("/data/sound/a.wav"));
    EXPECT_EQ(TCStr::ResolveAlias(QString(), QStringLiteral("$S/a.wav"), aliases), QStringLiteral("/other/a.wav"));
    EXPECT_EQ(TCStr::ResolveAlias(QString(), QStringLiteral("$NONE/a.wav"), aliases), QStringLiteral("$NONE/a.wav"));
    // Once the alias is replaced, the rest is still a mask: "*.*" takes name and extension from
    // the reference, here "b.mp3".
    EXPECT_EQ(TCStr::ResolveAlias(QStringLiteral("/r/b.mp3"), QStringLiteral("$SND/*.*"), aliases),
              QStringLiteral("/data/sound/b.mp3"));
}

TEST(TCStrTest, CommandArgumentRebuildsSplitPaths)
{
    QTemporaryDir dir;
    // The folder and file must exist, since the expected spelling "My Data/a.wav" is found by
    // comparing the argument with real directory entries.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("My Data")));
    QFile f(dir.filePath(QStringLiteral("My Data/a.wav")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString base = dir.path() + QLatin1Char('/');
    // The shell split "My Data/a.wav" at the space; the argument with a '.' ends the path.
    EXPECT_EQ(TCStr::CommandArgument({base + "My", "Data/a.wav", "-x"}), base + "My Data/a.wav");
    // Spelt in another case, the path comes back as the file system spells it.
    EXPECT_EQ(TCStr::CommandArgument({base + "my", "data/A.WAV"}), base + "My Data/a.wav");
    EXPECT_EQ(TCStr::CommandArgument({"\"quoted arg\""}), QStringLiteral("quoted arg"));
    EXPECT_EQ(TCStr::CommandArgument({"-inst"}), QStringLiteral("-inst")); // no '.': the first argument alone
    EXPECT_EQ(TCStr::CommandArgument({}), QString());
    // A component that does not exist keeps the rest as it was.
    EXPECT_EQ(TCStr::LongName(base + "my data/Missing/X.wav"), base + "My Data/Missing/X.wav");
}

TEST(TCStrTest, FloatToText)
{
    // -12.25 is exact in binary and thus a true tie, where rounding half to even would give -12.2.
    // A picture sets a minimum of integer digits, not a limit: "##0" still shows 1235 in full.
    struct Case {
        QString format;
        double value;
        QString expected;
    } cases[] = {
        {"L##0.0", 5, "  5.0"}, // padded to the five characters of the picture
        {"##0.0", 5, "5.0"},     {"##0.0", -12.25, "-12.3"}, // half away from zero
        {"00", 7, "07"},         {"0.00", 0.005, "0.01"},         {"#.##", 0.5, ".5"},
        {"##0", 1234.6, "1235"}, {"#,##0", 1234567, "1,234,567"}, {"0.0 dB", -3.14, "-3.1 dB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TCStr::FloatToText(c.format, c.value), c.expected) << c.format.toStdString() << " " << c.value;
}

TEST(TCStrTest, TextToFloat)
{
    // A comma counts as a decimal point and leading blanks are skipped. Text that is no number
    // gives the second argument, and so does "inf", which Qt's own conversion would accept.
    EXPECT_DOUBLE_EQ(TCStr::TextToFloat(QStringLiteral("2,5"), 0), 2.5);
    EXPECT_DOUBLE_EQ(TCStr::TextToFloat(QStringLiteral(" 2.00000000000000E+0001"), 0), 20);
    EXPECT_DOUBLE_EQ(TCStr::TextToFloat(QStringLiteral("abc"), 7), 7);
    EXPECT_DOUBLE_EQ(TCStr::TextToFloat(QString(), -1), -1);
    EXPECT_DOUBLE_EQ(TCStr::TextToFloat(QStringLiteral("inf"), 3), 3);
}

TEST(TCStrTest, SmallTextHelpers)
{
    EXPECT_EQ(TCStr::BitsText(5), QStringLiteral("00000101"));
    EXPECT_EQ(TCStr::BitsText(0x80), QStringLiteral("10000000"));
    EXPECT_EQ(TCStr::PadLeft(QStringLiteral("7"), QLatin1Char('0'), 3), QStringLiteral("007"));
    // Text already longer than the width is returned whole, never cut.
    EXPECT_EQ(TCStr::PadLeft(QStringLiteral("1234"), QLatin1Char('0'), 3), QStringLiteral("1234"));
    EXPECT_EQ(TCStr::IncludeBackslash(QStringLiteral("/a")), QStringLiteral("/a/"));
    EXPECT_EQ(TCStr::IncludeBackslash(QStringLiteral("/a/")), QStringLiteral("/a/"));
    // An empty path stays empty; adding a separator would turn it into the root folder.
    EXPECT_EQ(TCStr::IncludeBackslash(QString()), QString());
    EXPECT_EQ(TCStr::AddBackslashShort(QStringLiteral("x:")), QStringLiteral("x:"));
    // Only the last dot of the last component starts the extension, so dots in the folder or
    // within the name survive.
    EXPECT_EQ(TCStr::NameOnly(QStringLiteral("/a.b/c.d.wav")), QStringLiteral("c.d"));
}

} // namespace
