/*
 * Checks how SecretBox seals bytes under a key file and opens them again, each test working on its
 * own temporary folder so that no key outlives it. Seal creates or replaces the key file when it
 * needs to, while Open only reads it and reports its outcome as one of Ok, Damaged, NotSealed or
 * NoKey. The tests tell these outcomes apart by varying the value, the key file, or both.
 */
#include "platform/secret/SecretBox.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SecretBoxTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp_.isValid()); }
    QString key(const char* name = "key") const { return tmp_.path() + QLatin1Char('/') + QLatin1String(name); }
    QTemporaryDir tmp_;
};

TEST_F(SecretBoxTest, SealedBytesOpenWithTheSameKeyOnly)
{
    const QByteArray plain("the block of passwords");
    QByteArray sealed;
    ASSERT_TRUE(SecretBox::Seal(plain, sealed, key()));
    // Recognising the mark needs no key, which is why no key path is passed here.
    EXPECT_TRUE(SecretBox::LooksSealed(sealed));
    EXPECT_FALSE(sealed.contains(plain));
    QByteArray again;
    ASSERT_TRUE(SecretBox::Seal(plain, again, key()));
    EXPECT_NE(sealed, again); // a fresh nonce every time

    QByteArray out;
    EXPECT_EQ(SecretBox::Open(sealed, out, key()), SecretBox::OpenResult::Ok);
    EXPECT_EQ(out, plain);

    QByteArray other;
    ASSERT_TRUE(SecretBox::Seal(plain, other, key("other")));
    // The second key file has to exist first, or the result would be NoKey instead of Damaged.
    EXPECT_EQ(SecretBox::Open(sealed, out, key("other")), SecretBox::OpenResult::Damaged);
}

TEST_F(SecretBoxTest, ChangedOrShortValuesAreRefused)
{
    QByteArray sealed;
    ASSERT_TRUE(SecretBox::Seal(QByteArray(294, 'p'), sealed, key()));
    QByteArray out;
    struct Case {
        const char* name;
        QByteArray value;
        SecretBox::OpenResult expected;
    };
    QByteArray flipped = sealed;
    // Flipping the lowest bit of the middle byte keeps the length and the mark, so only the check
    // of the content can refuse the value.
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 1);
    const Case cases[] = {
        {"one bit changed", flipped, SecretBox::OpenResult::Damaged},
        {"last byte missing", sealed.left(sealed.size() - 1), SecretBox::OpenResult::Damaged},
        {"only mark, nonce and tag", sealed.left(4 + 24 + 16), SecretBox::OpenResult::Damaged},
        {"shorter than the frame", sealed.left(20), SecretBox::OpenResult::NotSealed},
        {"legacy block", QByteArray(294, '\0'), SecretBox::OpenResult::NotSealed},
        {"empty", QByteArray(), SecretBox::OpenResult::NotSealed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SecretBox::Open(c.value, out, key()), c.expected) << c.name;
}

TEST_F(SecretBoxTest, KeyFileIsPrivateAndMadeOnlyWhenSealing)
{
    QByteArray out;
    // 4 + 60 = 64 bytes exceed the 44 of mark, nonce and tag, so the value passes as sealed and
    // Open gets as far as looking for the key.
    QByteArray fake = QByteArray("SVX1") + QByteArray(60, 'x');
    EXPECT_EQ(SecretBox::Open(fake, out, key()), SecretBox::OpenResult::NoKey);
    EXPECT_FALSE(QFile::exists(key()));

    QByteArray sealed;
    ASSERT_TRUE(SecretBox::Seal("x", sealed, key()));
    const QFileInfo info(key());
    EXPECT_EQ(info.size(), 32);
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

TEST_F(SecretBoxTest, UnusableKeyFileIsReplacedWhenSealing)
{
    {
        // The inner scope closes the file, which flushes its five bytes to disk before Open and
        // Seal look at it.
        QFile f(key());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("short");
    }
    QByteArray sealed, out;
    EXPECT_EQ(SecretBox::Open(QByteArray("SVX1") + QByteArray(60, 'x'), out, key()), SecretBox::OpenResult::NoKey);
    ASSERT_TRUE(SecretBox::Seal("data", sealed, key()));
    EXPECT_EQ(QFileInfo(key()).size(), 32);
    EXPECT_EQ(SecretBox::Open(sealed, out, key()), SecretBox::OpenResult::Ok);
    EXPECT_EQ(out, QByteArray("data"));
}

TEST_F(SecretBoxTest, KeyInAFolderThatCannotBeMadeFails)
{
    QByteArray sealed;
    // On Linux nobody, not even root, can create folders under /proc.
    EXPECT_FALSE(SecretBox::Seal("x", sealed, QStringLiteral("/proc/no/such/key")));
    EXPECT_TRUE(sealed.isEmpty());
}

} // namespace
