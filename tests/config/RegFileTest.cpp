/*
 * Exercises TRegFile, a store of keys and values held in an ini file, through OpenKey and its
 * typed reads and writes. A key has to be open before values can be stored, and one test checks
 * what happens without it. Values lie in the file as text, so several tests write a raw string and
 * read it back as a number or as bytes to reach the conversion rules.
 */
#include "ConfigFixture.h"

namespace {

class RegFile : public ConfigFixture {};

TEST_F(RegFile, KeysAreSectionsAndValuesAreStrings)
{
    TRegFile reg;
    EXPECT_EQ(reg.FileName(), registryFile());
    // Without the create flag, a key that is not in the file yet cannot be opened.
    EXPECT_FALSE(reg.OpenKey(QStringLiteral("\\Software\\Pavex\\<Sorvane-VX>"), false));
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Pavex\\<Sorvane-VX>"), true));
    ASSERT_TRUE(reg.WriteInteger(QStringLiteral("App_Lang"), 1));
    ASSERT_TRUE(reg.WriteBool(QStringLiteral("useCfgForOLE"), true));
    ASSERT_TRUE(reg.WriteString(QStringLiteral("iniDir"), QStringLiteral("/data/")));
    // Dropped so that ini has to take the values from the file, which shows that they are there
    // while reg still exists.
    TZnIniFile::DropCache();
    const TZnIniFile ini(registryFile());
    EXPECT_EQ(ini.ReadString(appKey(), QStringLiteral("App_Lang"), QString()), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(appKey(), QStringLiteral("useCfgForOLE"), QString()), QStringLiteral("1"));

    TRegFile again;
    // Neither the leading backslash nor letter case matters in a key, and value names ignore case
    // too.
    EXPECT_TRUE(again.OpenKey(QStringLiteral("software\\PAVEX\\<sorvane-vx>"), false));
    EXPECT_EQ(again.ReadString(QStringLiteral("INIDIR"), QString()), QStringLiteral("/data/"));
}

TEST_F(RegFile, IntegersFallBackToTheDefault)
{
    TRegFile reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Test"), true));
    const struct {
        QString stored;
        // Blanks around the digits are accepted. 99999999999 does not fit an int and gives the
        // default instead of a wrapped number, and $10 is not taken as hexadecimal 16.
        int expected;
    } cases[] = {{"42", 42}, {"-1", -1}, {" 7 ", 7}, {"x1", 5}, {"", 5}, {"99999999999", 5}, {"$10", 5}};
    for (const auto& c : cases) {
        reg.WriteString(QStringLiteral("v"), c.stored);
        EXPECT_EQ(reg.ReadInteger(QStringLiteral("v"), 5), c.expected) << c.stored.toStdString();
    }
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("absent"), 5), 5);
}

TEST_F(RegFile, BinaryValuesRoundTripAndOtherTextsAreTheWrongType)
{
    TRegFile reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Test"), true));
    QByteArray bytes;
    // Covers every byte value, including zero and those above 127.
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    ASSERT_TRUE(reg.WriteBinary(QStringLiteral("b"), bytes));
    QByteArray back;
    EXPECT_EQ(reg.ReadBinary(QStringLiteral("b"), back), TRegFile::BinaryRead::Ok);
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(reg.ReadBinary(QStringLiteral("none"), back), TRegFile::BinaryRead::Missing);
    EXPECT_EQ(reg.ReadBinary(QStringLiteral("b"), back, 100), TRegFile::BinaryRead::WrongType); // longer than allowed
    // In turn: no prefix, an odd number of digits, a character that is no hex digit, and digits
    // without the prefix.
    for (const char* text : {"text", "hex:abc", "hex:0g", "0a0b"}) {
        reg.WriteString(QStringLiteral("s"), QString::fromLatin1(text));
        EXPECT_EQ(reg.ReadBinary(QStringLiteral("s"), back), TRegFile::BinaryRead::WrongType) << text;
    }
}

TEST_F(RegFile, WithoutAnOpenKeyReadsGiveDefaultsAndWritesFail)
{
    TRegFile reg;
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("x"), 3), 3);
    EXPECT_FALSE(reg.WriteString(QStringLiteral("x"), QStringLiteral("1")));
    // A path of backslashes alone names no key, so even creating it fails.
    EXPECT_FALSE(reg.OpenKey(QStringLiteral("\\\\"), true));
}

TEST_F(RegFile, DamagedRegistryFileReadsAsEmpty)
{
    QDir().mkpath(configHome_ + QStringLiteral("Pavex"));
    QByteArray garbage("[Software\\Pavex\\<Sorvane-VX>]\npar.Self=hex:00");
    garbage.append(QByteArray(1000, '\0'));
    writeFile(registryFile(), garbage);
    TRegFile reg;
    reg.OpenKey(QStringLiteral("Software\\Pavex\\<Sorvane-VX>"), true);
    QByteArray out;
    // Missing and WrongType are both acceptable; the byte 00 in front of the zeros must not come
    // back as a valid value.
    EXPECT_NE(reg.ReadBinary(QStringLiteral("par.Self"), out), TRegFile::BinaryRead::Ok);
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("App_Lang"), 3), 3);
}

} // namespace
