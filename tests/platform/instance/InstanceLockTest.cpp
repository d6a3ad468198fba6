#include "platform/AppPaths.h"
#include "platform/instance/InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class InstanceLock : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        saved_ = qgetenv("XDG_RUNTIME_DIR");
        // qgetenv gives an empty array for an unset variable too, so this flag decides between
        // restoring and unsetting.
        hadRuntime_ = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", tmp_.path().toUtf8());
    }
    void TearDown() override
    {
        if (hadRuntime_)
            qputenv("XDG_RUNTIME_DIR", saved_);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    QString path(const char* name) const { return tmp_.path() + QLatin1Char('/') + QLatin1String(name); }

    QTemporaryDir tmp_;
    QByteArray saved_;
    bool hadRuntime_ = false;
};

TEST_F(InstanceLock, SecondHolderIsRefusedUntilTheFirstIsGone)
{
    auto first = std::make_unique<TInstanceLock>(QStringLiteral("Sorva_VX"));
    EXPECT_EQ(first->Result(), TInstanceLock::State::Taken);
    EXPECT_TRUE(first->ErrorText().isEmpty());
    EXPECT_EQ(first->FileName(), path("Sorva_VX.lock"));

    TInstanceLock second(QStringLiteral("Sorva_VX"));
    EXPECT_TRUE(second.AnotherInstance());
    EXPECT_EQ(second.Result(), TInstanceLock::State::AnotherInstance);
    EXPECT_TRUE(second.ErrorText().startsWith(QStringLiteral("another copy is running")))
        << second.ErrorText().toStdString();
    TInstanceLock otherProgram(QStringLiteral("zn_o"));
    EXPECT_FALSE(otherProgram.AnotherInstance());

    first.reset();
    TInstanceLock third(QStringLiteral("Sorva_VX"));
    EXPECT_FALSE(third.AnotherInstance());
}

TEST_F(InstanceLock, UnusableLockFileSaysWhy)
{
    ASSERT_TRUE(QDir().mkpath(path("dir.lock")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.lock")).constData(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/null", QFile::encodeName(path("link.lock")).constData()), 0);
    struct Case {
        QString file;
        const char* why;
    };
    // A folder of another user that others may write into (made in our place in /tmp).
    ASSERT_TRUE(QDir().mkpath(path("foreign")));
    // Set apart from mkpath, because the umask could take away the write bits for others.
    ASSERT_EQ(::chmod(QFile::encodeName(path("foreign")).constData(), 0777), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(path("foreign")).constData(), 65534, 65534), 0);
    }
    std::vector<Case> cases = {
        {path("dir.lock"), "Is a directory"},
        {path("fifo.lock"), "not a regular file"},
        {path("link.lock"), "symbolic link"},
        {QStringLiteral("/proc/no/such/folder/x.lock"), "No such file or directory"},
    };
    if (::geteuid() == 0) // only root can give the folder to another user
        cases.push_back({path("foreign/x.lock"), "belongs to another user"});
    for (const Case& c : cases) {
        TInstanceLock lock(QString(), c.file);
        // An unusable file answers true as well, so a caller that asks only this does not go on
        // without a lock; Result tells the two cases apart.
        EXPECT_TRUE(lock.AnotherInstance()) << c.why;
        EXPECT_EQ(lock.Result(), TInstanceLock::State::Unusable) << c.why;
        EXPECT_TRUE(lock.ErrorText().contains(c.file)) << lock.ErrorText().toStdString();
        EXPECT_TRUE(lock.ErrorText().contains(QLatin1String(c.why))) << lock.ErrorText().toStdString();
    }
}

TEST_F(InstanceLock, FallbackFolderInTmpBelongsToTheUser)
{
    qunsetenv("XDG_RUNTIME_DIR");
    const QString dir = AppPaths::RuntimeDir();
    EXPECT_EQ(dir, QStringLiteral("/tmp/Sorvane-VX-%1/").arg(::geteuid()));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(dir).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    // No bit for group or others may be set: 0700 gives 0, while 0750 would give 050.
    EXPECT_EQ(st.st_mode & 077, 0u);
    // This lock lands in the folder under /tmp and not in tmp_, so the process id keeps parallel
    // runs apart and the file is removed by hand below.
    TInstanceLock lock(QStringLiteral("sorva-lock-test-%1").arg(::getpid()));
    EXPECT_EQ(lock.Result(), TInstanceLock::State::Taken) << lock.ErrorText().toStdString();
    EXPECT_TRUE(lock.FileName().startsWith(dir));
    QFile::remove(lock.FileName());
}

} // namespace
