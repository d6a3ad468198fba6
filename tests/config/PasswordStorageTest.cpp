#include "ConfigFixture.h"

#include "platform/secret/SecretBox.h"

#include <QFileInfo>

namespace {

class PasswordStorage : public ConfigFixture {
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        RegMaster().MasterKey = QStringLiteral("Pavex");
        RegMaster().AppKey = QStringLiteral("<Sorvane-VX>");
    }

    QString storedValue() const
    {
        TZnIniFile::DropCache();
        return TZnIniFile(registryFile()).ReadString(appKey(), QStringLiteral("par.Self"), QString());
    }

    void storeValue(const QString& value)
    {
        TZnIniFile(registryFile()).WriteString(appKey(), QStringLiteral("par.Self"), value);
        TZnIniFile::DropCache();
    }
};

TEST_F(PasswordStorage, SavedBlockIsProtectedAndReadsBack)
{
    Cfg.Passwords.SetSlot(pwExit, QStringLiteral("exit-secret"));
    Cfg.Passwords.SetSlot(pwDatabase, QStringLiteral("db-secret"));
    ASSERT_TRUE(PasswordsSave());

    const QString stored = storedValue();
    ASSERT_TRUE(stored.startsWith(QStringLiteral("hex:")));
    const QByteArray bytes = QByteArray::fromHex(stored.mid(4).toLatin1());
    EXPECT_NE(bytes.size(), TPassBlock::BlockBytes);
    EXPECT_FALSE(bytes.contains("exit-secret"));
    EXPECT_FALSE(readFile(registryFile()).contains("exit-secret"));
    EXPECT_FALSE(readFile(registryFile()).contains(QByteArray("exit-secret").toHex()));
    EXPECT_EQ(QFileInfo(SecretBox::DefaultKeyFile()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());

    Cfg.Passwords.Clear();
    ASSERT_TRUE(PasswordsLoad());
    EXPECT_EQ(Cfg.Passwords.Slot(pwExit), QStringLiteral("exit-secret"));
    EXPECT_EQ(Cfg.Passwords.Slot(pwDatabase), QStringLiteral("db-secret"));
    EXPECT_TRUE(Cfg.Passwords.Slot(pwPlay).isEmpty());
    EXPECT_FALSE(journal().contains("secret"));
}

TEST_F(PasswordStorage, LegacyUnprotectedBlockIsReadAndTheNextSaveProtectsIt)
{
    TPassBlock legacy;
    legacy.SetSlot(pwSettings, QStringLiteral("old"));
    storeValue(QStringLiteral("hex:") + QString::fromLatin1(legacy.ToBytes().toHex()));

    ASSERT_TRUE(PasswordsLoad());
    EXPECT_EQ(Cfg.Passwords.Slot(pwSettings), QStringLiteral("old"));

    ASSERT_TRUE(PasswordsSave());
    const QByteArray bytes = QByteArray::fromHex(storedValue().mid(4).toLatin1());
    EXPECT_TRUE(SecretBox::LooksSealed(bytes));
}

TEST_F(PasswordStorage, MissingValueGivesEmptySlotsWithoutAJournalLine)
{
    Cfg.Passwords.SetSlot(pwExit, QStringLiteral("stale"));
    EXPECT_TRUE(PasswordsLoad());
    EXPECT_TRUE(Cfg.Passwords.Slot(pwExit).isEmpty());
    EXPECT_TRUE(journal().isEmpty());
}

TEST_F(PasswordStorage, DamagedValuesGiveEmptySlotsAndAJournalLine)
{
    Cfg.Passwords.SetSlot(pwExit, QStringLiteral("x"));
    ASSERT_TRUE(PasswordsSave());
    const QString good = storedValue();
    TPassBlock legacy;
    legacy.SetSlot(pwExit, QStringLiteral("y"));
    const QString legacyHex = QStringLiteral("hex:") + QString::fromLatin1(legacy.ToBytes().toHex());

    struct Case {
        const char* name;
        QString value;
    };
    QString flipped = good;
    flipped[flipped.size() - 1] = flipped.at(flipped.size() - 1) == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    const Case cases[] = {
        {"protected value cut short", good.left(good.size() - 10)},
        {"protected value cut to its mark", good.left(4 + 8)},
        {"legacy block one byte short", legacyHex.left(legacyHex.size() - 2)},
        {"odd hex digits", good.left(good.size() - 1)},
        {"not hexadecimal", QStringLiteral("hex:zz")},
        {"a string, not a binary value", QStringLiteral("plain text")},
        {"one changed byte", flipped},
    };
    for (const Case& c : cases) {
        storeValue(c.value);
        const QByteArray before = journal();
        Cfg.Passwords.SetSlot(pwExit, QStringLiteral("stale"));
        EXPECT_FALSE(PasswordsLoad()) << c.name;
        EXPECT_TRUE(Cfg.Passwords.Slot(pwExit).isEmpty()) << c.name;
        EXPECT_GT(journal().size(), before.size()) << c.name;
    }
}

TEST_F(PasswordStorage, BlockSealedWithALostKeyIsNotReadable)
{
    Cfg.Passwords.SetSlot(pwExit, QStringLiteral("x"));
    ASSERT_TRUE(PasswordsSave());
    ASSERT_TRUE(QFile::remove(SecretBox::DefaultKeyFile()));
    EXPECT_FALSE(PasswordsLoad());
    EXPECT_TRUE(Cfg.Passwords.Slot(pwExit).isEmpty());
}

} // namespace
