/*
 * Checks how the password block travels between Cfg.Passwords and the registry file. Tests fill
 * slots, call PasswordsSave, and look at the raw text through storedValue, or plant a text of
 * their own with storeValue and call PasswordsLoad. The slots live in the global Cfg, so a test
 * clears them or fills them with a stale value before a load; otherwise a leftover in memory would
 * pass for a value read. A block that cannot be opened must survive ordinary saves and give way
 * only to ReplaceStoredPasswords.
 */
#include "ConfigFixture.h"

#include "platform/secret/SecretBox.h"
#include "kernel/ErrorNotifier.h"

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
        // The cache is dropped first, so the answer comes from the file and not from a copy kept
        // in memory.
        TZnIniFile::DropCache();
        return TZnIniFile(registryFile()).ReadString(appKey(), QStringLiteral("par.Self"), QString());
    }

    void storeValue(const QString& value)
    {
        TZnIniFile(registryFile()).WriteString(appKey(), QStringLiteral("par.Self"), value);
        // Without this, the next load could still be given the value cached before the write.
        TZnIniFile::DropCache();
    }
};

TEST_F(PasswordStorage, SavedBlockIsProtectedAndReadsBack)
{
    Cfg.Passwords.SetSlot(pwExit, QStringLiteral("exit-secret"));
    Cfg.Passwords.SetSlot(pwDatabase, QStringLiteral("db-secret"));
    ASSERT_TRUE(PasswordsSave());

    const QString stored = storedValue();
    // Fatal on failure, because the next line cuts off these four characters and decodes the rest
    // as hex digits.
    ASSERT_TRUE(stored.startsWith(QStringLiteral("hex:")));
    const QByteArray bytes = QByteArray::fromHex(stored.mid(4).toLatin1());
    // A bare block is exactly BlockBytes long, so an equal size would mean that it was stored
    // without its seal.
    EXPECT_NE(bytes.size(), TPassBlock::BlockBytes);
    EXPECT_FALSE(bytes.contains("exit-secret"));
    EXPECT_FALSE(readFile(registryFile()).contains("exit-secret"));
    // The value is stored as hex digits, so the password has to be searched for in that spelling
    // as well as in plain text.
    EXPECT_FALSE(readFile(registryFile()).contains(QByteArray("exit-secret").toHex()));
    // The mask keeps only the read and write bits of group and others; none may be set on the key
    // file.
    EXPECT_EQ(QFileInfo(SecretBox::DefaultKeyFile()).permissions()
                  & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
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
    // ToBytes gives the bare block and nothing here seals it, so this is the unprotected form that
    // the load must still accept.
    storeValue(QStringLiteral("hex:") + QString::fromLatin1(legacy.ToBytes().toHex()));

    ASSERT_TRUE(PasswordsLoad());
    EXPECT_EQ(Cfg.Passwords.Slot(pwSettings), QStringLiteral("old"));

    // No slot is changed in between: saving what was just read is enough to turn the bare block
    // into a sealed one.
    ASSERT_TRUE(PasswordsSave());
    const QByteArray bytes = QByteArray::fromHex(storedValue().mid(4).toLatin1());
    EXPECT_TRUE(SecretBox::LooksSealed(bytes));
}

TEST_F(PasswordStorage, MissingValueGivesEmptySlotsWithoutAJournalLine)
{
    Cfg.Passwords.SetSlot(pwExit, QStringLiteral("stale"));
    // A missing value counts as a successful load, unlike a damaged one, but it still empties the
    // slots.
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
    // A last digit 0 becomes 1 and any other becomes 0, so the digit differs while the length and
    // the hex form stay valid.
    flipped[flipped.size() - 1] =
        flipped.at(flipped.size() - 1) == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    // Two hex digits make one byte: cutting 10 characters loses five bytes, 4 + 8 keeps the prefix
    // and four bytes, and cutting one leaves half a byte.
    const Case cases[] = {
        {"protected value cut short", good.left(good.size() - 10)},
        {"protected value cut to its mark", good.left(4 + 8)},
        {"legacy block one byte short", legacyHex.left(legacyHex.size() - 2)},
        {"odd hex digits", good.left(good.size() - 1)},
        {"not hexadecimal", QStringLiteral("hex:zz")},
        {"a string, not a binary value", QStringLiteral("plain text")},
        {"one changed byte", flipped},
    };
    QStringList shown;
    SetErrorHandler([&](const QString& step, const QString& details) { shown << ErrorText(step, details); });
    for (const Case& c : cases) {
        storeValue(c.value);
        const QString stored = storedValue();
        // The journal keeps growing over the cases, so only the part after this length belongs to
        // the current one.
        const QByteArray before = journal();
        shown.clear();
        Cfg.Passwords.SetSlot(pwExit, QStringLiteral("stale"));
        EXPECT_FALSE(PasswordsLoad()) << c.name;
        EXPECT_EQ(PasswordsState(), TPassBlockState::Unreadable) << c.name;
        EXPECT_TRUE(Cfg.Passwords.Slot(pwExit).isEmpty()) << c.name;
        EXPECT_TRUE(journal().mid(before.size()).contains("cannot be opened")) << c.name;
        EXPECT_EQ(shown.size(), 1) << c.name;
        // A save leaves the block that could not be opened as it was.
        Cfg.Passwords.SetSlot(pwExit, QStringLiteral("typed-later"));
        // The save reports success although it writes nothing, so callers do not see the kept
        // block as a failed save.
        EXPECT_TRUE(PasswordsSave()) << c.name;
        EXPECT_EQ(storedValue(), stored) << c.name;
    }
    // The handler refers to the local list, so it must be taken out before the list goes away.
    SetErrorHandler(nullptr);
}

TEST_F(PasswordStorage, BlockWhoseKeyIsLostIsKeptUntilTheKeyReturnsOrAnAdministratorReplacesIt)
{
    const QString key = SecretBox::DefaultKeyFile();
    Cfg.Passwords.SetSlot(pwExit, QStringLiteral("exit-secret"));
    ASSERT_TRUE(PasswordsSave());
    const QString sealed = storedValue();
    // The key is moved and not deleted, because the same key has to come back later in the test.
    ASSERT_TRUE(QFile::rename(key, key + QStringLiteral(".away")));

    // Two starts without the key: each says so, neither touches the block.
    for (int start = 1; start <= 2; ++start) {
        EXPECT_FALSE(PasswordsLoad());
        EXPECT_TRUE(PasswordsProblem().contains(QStringLiteral("key file"))) << PasswordsProblem().toStdString();
        EXPECT_TRUE(Cfg.Passwords.Slot(pwExit).isEmpty());
        EXPECT_TRUE(PasswordsSave());
        EXPECT_EQ(storedValue(), sealed);
        // Each failed load adds one line and the save adds none, so the count equals the number of
        // starts: 1, then 2.
        EXPECT_EQ(journal().count("cannot be opened"), start);
    }

    // The key comes back: so do the passwords.
    ASSERT_TRUE(QFile::remove(key) || !QFile::exists(key));
    // QFile::rename does not overwrite an existing file, so the line above first makes sure that
    // the path is free.
    ASSERT_TRUE(QFile::rename(key + QStringLiteral(".away"), key));
    ASSERT_TRUE(PasswordsLoad());
    EXPECT_EQ(Cfg.Passwords.Slot(pwExit), QStringLiteral("exit-secret"));

    // Lost for good: only the administrator's explicit replacement writes a new block.
    ASSERT_TRUE(QFile::remove(key));
    EXPECT_FALSE(PasswordsLoad());
    Cfg.Passwords.SetSlot(pwSettings, QStringLiteral("new-secret"));
    ASSERT_TRUE(ReplaceStoredPasswords());
    EXPECT_NE(storedValue(), sealed);
    Cfg.Passwords.Clear();
    // The old key is gone, so the new block must be one that opens without it.
    ASSERT_TRUE(PasswordsLoad());
    EXPECT_EQ(Cfg.Passwords.Slot(pwSettings), QStringLiteral("new-secret"));
    // The replacement is no merge: the failed load had emptied this slot, and the old password is
    // not carried over.
    EXPECT_TRUE(Cfg.Passwords.Slot(pwExit).isEmpty());
    EXPECT_TRUE(journal().contains("replaced by an administrator"));
    EXPECT_FALSE(journal().contains("secret"));
}

TEST_F(PasswordStorage, StartWithoutConfigurationFileKeepsThePasswords)
{
    Cfg.Passwords.SetSlot(pwExit, QStringLiteral("kept"));
    ASSERT_TRUE(PasswordsSave());
    const QString sealed = storedValue();

    // A later run that found no configuration file: the passwords stay in effect and are not emptied.
    Cfg = TCfg();
    SetRunFolders({});
    // Cfg was just replaced, so the password found below must have been read again during this
    // call.
    CfgDefaults();
    EXPECT_EQ(PasswordsState(), TPassBlockState::Open);
    EXPECT_EQ(Cfg.Passwords.Slot(pwExit), QStringLiteral("kept"));

    // Nothing read in this run (a save before any load): the stored block is left as it is.
    Cfg = TCfg();
    SetRunFolders({});
    EXPECT_TRUE(PasswordsSave());
    EXPECT_EQ(storedValue(), sealed);
}

} // namespace
