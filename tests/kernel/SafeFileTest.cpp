// Files that are not what they seem, replacements that fail, and the two rules for symbolic links.

#include "support/FullVolume.h"
#include "kernel/Journal.h"
#include "kernel/RingFile.h"
#include "platform/files/SafeFile.h"
#include "kernel/TZnIniFile.h"
#include "kernel/ErrorNotifier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Something other than a regular file at a path the program opens.
struct OddFile {
    const char* name;
    const char* kind;
    void (*make)(const QString& path);
};

const OddFile kOddFiles[] = {
    {"FIFO", "a FIFO", [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }},
    {"directory", "a directory", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); }},
    {"device", "a device", [](const QString& p) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), p)); }},
    {"link to a FIFO", "a FIFO",
     [](const QString& p) {
         ASSERT_EQ(::mkfifo(QFile::encodeName(p + QStringLiteral(".fifo")).constData(), 0600), 0);
         ASSERT_TRUE(QFile::link(p + QStringLiteral(".fifo"), p));
     }},
};

class SafeFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previous = SetErrorHandler(
            [this](const QString& step, const QString& details) { reports << step + QStringLiteral(": ") + details; });
        TZnIniFile::DropCache();
    }
    void TearDown() override { SetErrorHandler(previous); }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    QTemporaryDir dir;
    QStringList reports;
    ErrorHandler previous;
};

// Every reader and writer by path refuses the odd file at once (none of them blocks on a FIFO), names the
// path and says what stands there, and leaves the odd file as it was.
TEST_F(SafeFileTest, OddFilesAreRefusedWithoutBlockingByEveryOpener)
{
    for (const OddFile& odd : kOddFiles) {
        SCOPED_TRACE(odd.name);
        const QString p = dir.filePath(QStringLiteral("x_%1.CFQ").arg(QString::fromLatin1(odd.name).replace(' ', '_')));
        odd.make(p);
        const QString expected =
            QStringLiteral("'%1' is not a regular file (it is %2)").arg(p, QLatin1String(odd.kind));

        QString error;
        EXPECT_EQ(OpenRegularFile(p, O_RDONLY, &error), -1);
        EXPECT_EQ(error, expected);
        EXPECT_EQ(OpenRegularFile(p, O_WRONLY | O_CREAT, &error), -1);
        EXPECT_EQ(error, expected);
        EXPECT_EQ(PathKindText(p), QLatin1String(odd.kind));

        char buffer[4];
        EXPECT_FALSE(ReadRange64(p, buffer, sizeof buffer, 0));
        EXPECT_FALSE(WriteRange64(p, "abcd", 4, true, 0));

        // A configuration file: reads as empty, is never overwritten, and the problem is reported once.
        reports.clear();
        TZnIniFile ini(p);
        EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("dflt")),
                  QStringLiteral("dflt"));
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("N"), 7), 7);
        EXPECT_FALSE(ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v")));
        EXPECT_EQ(ini.Problem(), expected);
        ASSERT_EQ(reports.size(), 1) << reports.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(reports[0].contains(expected)) << reports[0].toStdString();
        EXPECT_EQ(PathKindText(p), QLatin1String(odd.kind));

        // Replacing the odd file (or what its link leads to) as a whole is refused too.
        EXPECT_FALSE(TReplaceFile::WriteWhole(p, "new", TReplaceFile::LinkRule::UpdateTarget, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(PathKindText(p), QLatin1String(odd.kind));
    }
}

TEST_F(SafeFileTest, JournalOnAFifoGoesOnWithoutIt)
{
    SetJournalFolder(dir.path());
    const QString today = DayJournalFileName(QDate::currentDate());
    ASSERT_EQ(::mkfifo(QFile::encodeName(today).constData(), 0600), 0);
    WriteLine(QStringLiteral("line that has nowhere to go")); // returns instead of waiting for a reader
    EXPECT_EQ(PathKindText(today), QStringLiteral("a FIFO"));
    SetJournalFolder(QString());
}

// A replacement renames only after every write and the close succeeded: on a full volume the old file stays
// whole, no temporary is left behind and the caller hears of it.
TEST_F(SafeFileTest, FailedReplacementKeepsTheOldFile)
{
    TFullVolume volume(256 * 1024);
    ASSERT_TRUE(volume.Valid());
    const QString ini = volume.Path() + QStringLiteral("a.CFQ");
    const QString plain = volume.Path() + QStringLiteral("T.dnx");
    writeAll(ini, "[S]\nK=old\n");
    writeAll(plain, QByteArray(2000, 'o'));
    TZnIniFile::DropCache();
    TZnIniFile cfg(ini);
    ASSERT_EQ(cfg.ReadString(QStringLiteral("S"), QStringLiteral("K"), {}), QStringLiteral("old"));

    volume.Fill();
    QString error;
    const bool replaced =
        TReplaceFile::WriteWhole(plain, QByteArray(8000, 'n'), TReplaceFile::LinkRule::ReplaceLink, &error);
    const bool written = cfg.WriteString(QStringLiteral("S"), QStringLiteral("K"), QString(5000, QLatin1Char('n')));
    volume.Release();

    EXPECT_FALSE(replaced);
    EXPECT_TRUE(error.contains(plain)) << error.toStdString();
    EXPECT_FALSE(written);
    EXPECT_EQ(readAll(plain), QByteArray(2000, 'o'));
    EXPECT_EQ(readAll(ini), QByteArray("[S]\nK=old\n"));
    const QStringList left = QDir(volume.Path()).entryList({QStringLiteral("*.tmp*")}, QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(reports.size(), 1);
}

// Generated files are never written through a link; configuration files keep theirs and update a regular
// target; anything else behind a configuration link is an error and stays as it was.
TEST_F(SafeFileTest, LinkRules)
{
    const QString target = path("target.txt");
    writeAll(target, "[S]\nK=target\n");

    const QString generated = path("list.PAR");
    ASSERT_TRUE(QFile::link(target, generated));
    ASSERT_TRUE(TZnIniFile(generated, TZnIniFile::Kind::Generated)
                    .WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("new")));
    EXPECT_FALSE(QFileInfo(generated).isSymLink());
    EXPECT_EQ(readAll(generated), QByteArray("[S]\nK=new\n"));
    EXPECT_EQ(readAll(target), QByteArray("[S]\nK=target\n"));

    const QString config = path("linked.CFQ");
    ASSERT_TRUE(QFile::link(QStringLiteral("target.txt"), config)); // relative, as people write them
    ASSERT_TRUE(TZnIniFile(config).WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("cfg")));
    EXPECT_TRUE(QFileInfo(config).isSymLink());
    EXPECT_EQ(readAll(target), QByteArray("[S]\nK=cfg\n"));

    const QString dangling = path("new.CFQ");
    ASSERT_TRUE(QFile::link(path("made.txt"), dangling));
    ASSERT_TRUE(TZnIniFile(dangling).WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("1")));
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_EQ(readAll(path("made.txt")), QByteArray("[S]\nK=1\n"));

    const QString zero = path("zero.CFQ");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    QString error;
    EXPECT_FALSE(TReplaceFile::WriteWhole(zero, "[S]\n", TReplaceFile::LinkRule::UpdateTarget, &error));
    EXPECT_EQ(error,
              QStringLiteral("'%1' links to '/dev/zero', which is not a regular file (it is a device)").arg(zero));
    EXPECT_TRUE(QFileInfo(zero).isSymLink());

    // A generated file written in place refuses a link at its name.
    const QString buffer = path("buf.w");
    ASSERT_TRUE(QFile::link(target, buffer));
    EXPECT_FALSE(WriteRange64(buffer, "xxxx", 4, false, 0));
    EXPECT_EQ(readAll(target), QByteArray("[S]\nK=cfg\n"));
}

// Bytes that are not UTF-8 survive a rewrite wherever the program did not change the line.
TEST_F(SafeFileTest, BytesThatAreNotUtf8AreKeptOnRewrite)
{
    const QString p = path("latin1.CFQ");
    const QByteArray before = "; r\xE9sum\xE9\r\n[Cfg]\r\nTitle=Caf\xE9 \xFF\xFE\r\nN=1\r\n[Ch\xE9]\r\nA=\x80\r\n";
    writeAll(p, before);
    TZnIniFile::DropCache();
    TZnIniFile ini(p);
    const QString title = ini.ReadString(QStringLiteral("Cfg"), QStringLiteral("Title"), {});
    ASSERT_TRUE(ini.WriteInteger(QStringLiteral("Cfg"), QStringLiteral("N"), 2));
    // A save writes every value back: one that reads the same keeps its bytes.
    ini.WriteString(QStringLiteral("Cfg"), QStringLiteral("Title"), title);
    ASSERT_TRUE(ini.WriteString(QStringLiteral("Cfg"), QStringLiteral("New"), QStringLiteral("\u00e9")));
    EXPECT_EQ(
        readAll(p),
        QByteArray(
            "; r\xE9sum\xE9\r\n[Cfg]\r\nTitle=Caf\xE9 \xFF\xFE\r\nN=2\r\nNew=\xC3\xA9\r\n[Ch\xE9]\r\nA=\x80\r\n"));
}

} // namespace
