#include "kernel/Kernel.h"
#include "kernel/OleDate.h"
#include "kernel/TCFile.h"
#include "kernel/TCApp.h"
#include "kernel/Version.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(VersionTest, Formatting)
{
    struct Case {
        FileVersion v;
        int parts;
        std::array<int, 4> digits;
        QString expected;
    } cases[] = {
        {{4, 1, 7, 9}, 4, {1, 2, 0, 0}, "4.01"},
        {{4, 12, 7, 9}, 4, {1, 2, 0, 0}, "4.12"},
        {{4, 1, 7, 9}, 4, {1, 2, 1, 3}, "4.01.7.009"},
        {{4, 1, 7, 9}, 2, {1, 2, 1, 1}, "4.01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatVersion(c.v, c.parts, c.digits), c.expected);
    const FileVersion v = ProgramVersion();
    EXPECT_EQ(ProgramVersionText(), QStringLiteral("ver.%1.%2").arg(v.major).arg(v.minor, 2, 10, QLatin1Char('0')));
    EXPECT_EQ(TCFile::VersionText(TCApp::ExeName(), 4, {1, 2, 0, 0}), ProgramVersionText().mid(4));
    EXPECT_EQ(TCFile::VersionText(QStringLiteral("/bin/sh"), 4, {1, 2, 0, 0}), QString());
}

// The volume a folder is on: the longest mount point above it, escapes of the table undone ("\040" is a space).
TEST(MountPointTest, LongestMountAboveThePath)
{
    const QByteArray table = "22 1 0:21 / / rw shared:1 - ext4 /dev/sda1 rw\n"
                             "23 22 0:22 / /proc rw,nosuid - proc proc rw\n"
                             "40 22 0:40 / /tmp rw - tmpfs tmpfs rw\n"
                             "41 40 0:41 / /tmp/ring rw - tmpfs tmpfs rw,size=5120k\n"
                             "42 22 0:42 / /media/usb\\040stick rw - vfat /dev/sdb1 rw\n"
                             "short line\n";
    struct Case {
        const char* path;
        const char* mount;
    } const cases[] = {
        {"/", "/"},
        {"/proc", "/proc/"},
        {"/proc/self", "/proc/"},
        {"/procedures", "/"}, // a mount point is a whole folder name, not a prefix of one
        {"/tmp/ring", "/tmp/ring/"},
        {"/tmp/ring/buf/", "/tmp/ring/"},
        {"/tmp/other", "/tmp/"},
        {"/media/usb stick/arc", "/media/usb stick/"},
        {"/media/usb", "/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TCFile::MountPointIn(QString::fromUtf8(c.path), table), QString::fromUtf8(c.mount)) << c.path;
    EXPECT_EQ(TCFile::MountPointIn(QStringLiteral("/x"), QByteArray()), QString());

    // This machine's own table.
    EXPECT_EQ(TCFile::MountPoint(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(TCFile::MountPoint(QStringLiteral("/proc/self/")), QStringLiteral("/proc/"));
    // A folder not made yet is on the volume of the nearest one that exists.
    EXPECT_EQ(TCFile::MountPoint(QStringLiteral("/proc/no/such/folder/")), QStringLiteral("/proc/"));
}

TEST(OleDateTest, KnownValuesAndRoundTrip)
{
    EXPECT_DOUBLE_EQ(ToOleDate(QDate(1899, 12, 30)), 0.0);
    EXPECT_DOUBLE_EQ(ToOleDate(QDate(1900, 1, 1), QTime(12, 0)), 2.5);
    EXPECT_DOUBLE_EQ(ToOleDate(QDate(1899, 12, 29), QTime(6, 0)), -1.25);
    const QDateTime t(QDate(2026, 12, 15), QTime(7, 5, 56, 250));
    EXPECT_EQ(FromOleDate(ToOleDate(t)), t);
    EXPECT_EQ(FromOleDate(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_FALSE(FromOleDate(1e300).isValid());
    EXPECT_FALSE(FromOleDate(std::nan("")).isValid());
    // 23:59:59.9996 rounds to the next midnight, not to an invalid time.
    EXPECT_EQ(FromOleDate(1.0 - 0.0004 / 86400.0), QDateTime(QDate(1899, 12, 31), QTime(0, 0)));
}

// Dates are local wall time: each value means the same moment a local QDateTime of its date and time does,
// on both sides of a summer-time change and in the hours around it (tests/CMakeLists.txt runs these once more in
// a zone with summer time).
TEST(OleDateTest, LocalMomentsAcrossSummerTime)
{
    struct Case {
        QDate date;
        QTime time;
    };
    const Case cases[] = {
        {{2026, 1, 15}, {12, 0}},       {{2026, 7, 15}, {12, 0}},       {{2026, 3, 29}, {1, 59, 59, 999}},
        {{2026, 3, 29}, {3, 0}},        {{2026, 10, 25}, {1, 30}},      {{2026, 10, 25}, {3, 30}},
        {{2026, 10, 24}, {23, 59, 59}}, {{2003, 12, 31}, {23, 59, 59}}, {{1970, 6, 1}, {0, 0}},
        {{2038, 8, 1}, {8, 0}},
    };
    for (const Case& c : cases) {
        const QDateTime local(c.date, c.time);
        SCOPED_TRACE(local.toString(Qt::ISODateWithMs).toStdString());
        const QDateTime converted = FromOleDate(ToOleDate(c.date, c.time));
        EXPECT_EQ(converted.date(), c.date);
        EXPECT_EQ(converted.time(), c.time);
        EXPECT_EQ(converted.toMSecsSinceEpoch(), local.toMSecsSinceEpoch());
        EXPECT_EQ(converted.offsetFromUtc(), local.offsetFromUtc());
        EXPECT_DOUBLE_EQ(ToOleDate(converted), ToOleDate(c.date, c.time));
    }
}

TEST(TCFileTest, RangesAndSizes)
{
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("f.bin"));
    EXPECT_EQ(TCFile::FileSize(f), 0u);
    char buf[4] = {};
    EXPECT_FALSE(TCFile::ReadRange(f, buf, 4, 0));
    // A missing file, a negative position or the create flag: written at 0.
    ASSERT_TRUE(TCFile::WriteRange(f, "abcd", 4, false, 100));
    EXPECT_EQ(TCFile::FileSize(f), 4u);
    ASSERT_TRUE(TCFile::WriteRange(f, "XY", 2, false, 1));
    ASSERT_TRUE(TCFile::ReadRange(f, buf, 4, 0));
    EXPECT_EQ(QByteArray(buf, 4), QByteArray("aXYd"));
    EXPECT_FALSE(TCFile::ReadRange(f, buf, 4, 2)); // only 2 bytes are there
    ASSERT_TRUE(TCFile::WriteRange(f, "Q", 1, false, -1));
    EXPECT_EQ(TCFile::FileSize(f), 1u);
    TCFile::RemoveFile(f);
    EXPECT_FALSE(QFile::exists(f));
    EXPECT_GT(TCFile::FreeSpaceMB(dir.path() + QStringLiteral("/not/yet/there/")), 0.0);
}

TEST(KernelTest, ColoursAndTexts)
{
    EXPECT_EQ(DarkerColor(0x808080, 50), 0x404040u);
    EXPECT_EQ(LighterColor(0x000000, 50), 0x808080u); // 255 * 50 / 100 = 127.5, rounded
    EXPECT_EQ(DarkerColor(0xFF0010, 0), 0xFF0010u);
    EXPECT_EQ(TimeText(QTime(7, 5, 3)), QStringLiteral("07:05:03"));
    EXPECT_FALSE(DateText(QDate(2026, 12, 15)).contains(QLatin1Char('/')));
    EXPECT_EQ(DriveRoot(QStringLiteral("/mnt/usb/arc/")), QStringLiteral("/mnt/"));
    EXPECT_EQ(DriveRoot(QStringLiteral("/file")), QStringLiteral("/"));
}

TEST(KernelTest, DeleteTreeRemovesFoldersButNeverTheRoot)
{
    QTemporaryDir dir;
    const QString tree = dir.filePath(QStringLiteral("a/b/c"));
    ASSERT_TRUE(QDir().mkpath(tree));
    EXPECT_TRUE(DeleteTree(dir.filePath(QStringLiteral("a/"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("a"))));
    EXPECT_FALSE(DeleteTree(QStringLiteral("/")));
    EXPECT_FALSE(DeleteTree(QString()));
}

} // namespace
