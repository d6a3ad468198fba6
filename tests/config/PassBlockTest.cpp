#include "config/Cfg.h"

#include <gtest/gtest.h>

namespace {

struct CutCase {
    const char* name;
    QString input;
    QString expected;
};

TEST(PassBlock, SlotsAreCutToTwentyBytesOnACharacterBoundary)
{
    const CutCase cases[] = {
        {"short ascii", QStringLiteral("secret"), QStringLiteral("secret")},
        {"exactly twenty", QStringLiteral("abcdefghijklmnopqrst"), QStringLiteral("abcdefghijklmnopqrst")},
        {"longer ascii", QStringLiteral("abcdefghijklmnopqrstuvwxyz"), QStringLiteral("abcdefghijklmnopqrst")},
        // Cyrillic letters take two bytes: 6 letters, '-', 3 letters make 19 bytes; the next letter would need 21.
        {"two-byte letters", QString::fromUtf8("пароль-пароль-пароль"), QString::fromUtf8("пароль-пар")},
        // 19 ASCII bytes and a two-byte letter: the letter is dropped, not split.
        {"split at the end", QStringLiteral("abcdefghijklmnopqrs") + QString::fromUtf8("ж"),
         QStringLiteral("abcdefghijklmnopqrs")},
        // A four-byte character (surrogate pair) after 17 bytes does not fit.
        {"surrogate pair", QStringLiteral("abcdefghijklmnopq") + QString::fromUtf8("\xF0\x9F\x94\x92"),
         QStringLiteral("abcdefghijklmnopq")},
    };
    for (const CutCase& c : cases) {
        TPassBlock block;
        block.SetSlot(pwExit, c.input);
        EXPECT_EQ(block.Slot(pwExit), c.expected) << c.name;
        EXPECT_LE(block.Slot(pwExit).toUtf8().size(), TPassBlock::SlotBytes) << c.name;
    }
}

TEST(PassBlock, ImageHasFourteenSlotsOfLengthByteAndTextAndReadsBack)
{
    TPassBlock block;
    block.SetSlot(pwAdministrator, QStringLiteral("admin"));
    block.SetSlot(pwRestore, QString::fromUtf8("вход"));
    const QByteArray image = block.ToBytes();
    ASSERT_EQ(image.size(), 294);
    EXPECT_EQ(quint8(image[0]), 5);
    EXPECT_EQ(image.mid(1, 5), QByteArray("admin"));
    EXPECT_EQ(quint8(image[13 * 21]), 8); // four two-byte letters
    EXPECT_EQ(quint8(image[7 * 21]), 0);

    TPassBlock back;
    ASSERT_TRUE(back.FromBytes(image));
    for (int i = 0; i < TPassBlock::SlotCount; ++i)
        EXPECT_EQ(back.Slot(i), block.Slot(i)) << "slot " << i;
}

TEST(PassBlock, DamagedImagesNeverReadPastTheirSlot)
{
    TPassBlock block;
    block.SetSlot(pwPlay, QStringLiteral("keep"));
    EXPECT_FALSE(block.FromBytes(QByteArray(293, 'x')));
    EXPECT_FALSE(block.FromBytes(QByteArray(295, 'x')));
    EXPECT_EQ(block.Slot(pwPlay), QStringLiteral("keep")); // unchanged after a refused image

    // Length bytes of 255 are taken as 20; a UTF-8 sequence cut at the slot end loses only the broken tail.
    QByteArray image(294, 'a');
    image[0] = char(255);
    image[21] = char(20);
    memcpy(image.data() + 22, "abcdefghijklmnopqrs\xD0", 20);
    ASSERT_TRUE(block.FromBytes(image));
    EXPECT_EQ(block.Slot(0), QString(20, QLatin1Char('a')));
    EXPECT_EQ(block.Slot(1), QStringLiteral("abcdefghijklmnopqrs"));
    EXPECT_TRUE(block.Slot(-1).isEmpty());
    EXPECT_TRUE(block.Slot(14).isEmpty());
}

} // namespace
