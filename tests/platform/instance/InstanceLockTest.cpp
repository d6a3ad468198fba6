#include "platform/instance/InstanceLock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstIsGone)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    qputenv("XDG_RUNTIME_DIR", tmp.path().toUtf8());
    auto first = std::make_unique<TInstanceLock>(QStringLiteral("Sorva_VX"));
    EXPECT_FALSE(first->AnotherInstance());
    EXPECT_EQ(first->FileName(), tmp.path() + QStringLiteral("/Sorva_VX.lock"));

    TInstanceLock second(QStringLiteral("Sorva_VX"));
    EXPECT_TRUE(second.AnotherInstance());
    TInstanceLock otherProgram(QStringLiteral("zn_o"));
    EXPECT_FALSE(otherProgram.AnotherInstance());

    first.reset();
    TInstanceLock third(QStringLiteral("Sorva_VX"));
    EXPECT_FALSE(third.AnotherInstance());
    qunsetenv("XDG_RUNTIME_DIR");
}

TEST(InstanceLock, UnusableLockFileCountsAsAnotherInstance)
{
    TInstanceLock lock(QString(), QStringLiteral("/proc/no/such/folder/x.lock"));
    EXPECT_TRUE(lock.AnotherInstance());
}

} // namespace
