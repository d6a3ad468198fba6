/*
 * Checks the INI file class against real files in a temporary folder, from both sides: text put on
 * disk directly is read through the class, and what the class writes is examined as raw bytes.
 * Parsed files are cached by the class across its objects, so tests that change or check the disk
 * behind its back drop that cache first, except where noticing a foreign change is the very point.
 * The cases cover lookup, typed values, damaged or hostile text, batches, replacement of the file
 * as a whole, concurrent writers and failed writes.
 */
#include "kernel/ErrorNotifier.h"
#include "kernel/OleDate.h"
#include "kernel/TZnIniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>
#include <vector>

namespace {

class IniTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Uses dir in its initializer, so dir has to be declared before it.
    QString path = dir.filePath(QStringLiteral("a.CFQ"));

    // An ASSERT in here leaves only this helper, not the calling test, which would go on with the
    // old file.
    void writeRaw(const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        // The bytes were written past the class, so an earlier parse of the same path must not
        // answer the next read.
        TZnIniFile::DropCache();
    }
    QByteArray raw()
    {
        QFile f(path);
        // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
};

TEST_F(IniTest, NamesAreCaseInsensitiveAndFirstOneWins)
{
    // Two sections differ only in case and both hold nChnl. The first one answers reads and takes
    // writes, so 4 is read and the 9 stays untouched. Blanks around the name and the value are not
    // part of them.
    writeRaw(
        "; comment\r\n[Cfg]\r\nnChnl = 4 \r\nnoequals\r\n[cfg]\r\nnChnl=9\r\n[<Sorvane>\\Cfg]\r\nDB_Dir=/x/db/\r\n");
    TZnIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("CFG"), QStringLiteral("NCHNL"), 0), 4);
    EXPECT_EQ(ini.ReadString(QStringLiteral("<sorvane>\\cfg"), QStringLiteral("db_dir"), {}), QStringLiteral("/x/db/"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Cfg"), QStringLiteral("missing"), QStringLiteral("dflt")),
              QStringLiteral("dflt"));
    // The line without '=' is no key and is not listed, though a write has to preserve it.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("cfg")), QStringList{QStringLiteral("nChnl")});
    // Writing keeps comments, other lines and the file's line ends, and changes the first section's key.
    ASSERT_TRUE(ini.WriteInteger(QStringLiteral("cfg"), QStringLiteral("NCHNL"), 6));
    // The changed line is written anew as "nChnl=6": the blanks around '=' go, but the key keeps
    // the file's spelling and not the caller's "NCHNL".
    const QByteArray after = raw();
    EXPECT_TRUE(after.startsWith("; comment\r\n[Cfg]\r\nnChnl=6\r\nnoequals\r\n[cfg]\r\nnChnl=9\r\n"))
        << after.constData();
}

TEST_F(IniTest, TypedValuesRoundTrip)
{
    TZnIniFile ini(path);
    ASSERT_TRUE(ini.WriteFloat(QStringLiteral("S"), QStringLiteral("F"), 20));
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("F"), {}).trimmed(),
              QStringLiteral("2.00000000000000E+0001"));
    // The stored text has a blank in front of a positive number, which is why the read above is
    // trimmed.
    EXPECT_TRUE(raw().contains("F= 2.00000000000000E+0001"));
    // The format carries 15 significant digits, and none of these values needs more, so each
    // survives the trip through text. The default of 99 is not among them, so a failed read would
    // show.
    for (double v : {0.0, -1.5, 3.14159265358979, 1e-300, 123456789.125, -0.000123}) {
        ASSERT_TRUE(ini.WriteFloat(QStringLiteral("S"), QStringLiteral("F"), v));
        EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("S"), QStringLiteral("F"), 99), v);
    }
    const double when = ToOleDate(QDate(2026, 12, 15), QTime(23, 59, 58));
    ASSERT_TRUE(ini.WriteDateTime(QStringLiteral("S"), QStringLiteral("D"), when));
    EXPECT_TRUE(raw().contains("D=2026/12/15 23:59:58"));
    // Times are counted in days. One second is about 1.16e-5, so the tolerance of 1e-9 is far
    // finer than the stored seconds.
    EXPECT_NEAR(ini.ReadDateTime(QStringLiteral("S"), QStringLiteral("D"), 0), when, 1e-9);
    ASSERT_TRUE(ini.WriteBool(QStringLiteral("S"), QStringLiteral("B"), true));
    EXPECT_TRUE(raw().contains("B=1"));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("B"), false));
}

TEST_F(IniTest, BadValuesGiveTheDefault)
{
    writeRaw("[S]\nI=12abc\nH=$1F\nX=0x10\nBig=99999999999\nF=2,5\nBadF=x\nD=2026/13/40 10:00:00\nT=10:30\nE=\n");
    TZnIniFile ini(path);
    // A number must fill the whole value, so "12abc" is not read as 12. Both "$1F" and "0x10"
    // count as hexadecimal, giving 31 and 16. 99999999999 does not fit in an int and gives the
    // default instead of a wrapped number.
    struct IntCase {
        const char* key;
        int expected;
    } ints[] = {{"I", -1}, {"H", 31}, {"X", 16}, {"Big", -1}, {"E", -1}};
    for (const auto& c : ints)
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QString::fromLatin1(c.key), -1), c.expected) << c.key;
    EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("S"), QStringLiteral("F"), 0), 2.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("S"), QStringLiteral("BadF"), 7), 7);
    // There is no month 13, and the date is refused instead of being carried over into the next
    // year.
    EXPECT_DOUBLE_EQ(ini.ReadDateTime(QStringLiteral("S"), QStringLiteral("D"), -2), -2);
    // A time without a date is accepted as a fraction of a day: 10:30 is 10.5 / 24 = 0.4375.
    EXPECT_NEAR(ini.ReadDateTime(QStringLiteral("S"), QStringLiteral("T"), -2), 10.5 / 24, 1e-9);
}

TEST_F(IniTest, GarbageReadsAsDefaultsAndNeverCrashes)
{
    QByteArray junk;
    // The factor is odd, so any 256 consecutive steps produce every byte value once, among them
    // zero, line ends, brackets and '='. The same junk comes out on each run, which keeps a
    // failure repeatable.
    for (int i = 0; i < 4096; ++i)
        junk.append(char((i * 7919) & 0xFF));
    // Adds the malformed lines that chance might not form: a header that is never closed, a key
    // without a name, a section without a name and a line of equals signs.
    junk.insert(100, "\n[Cfg\n=x\n[]\n==\n");
    writeRaw(junk);
    TZnIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Cfg"), QStringLiteral("nChnl"), 2), 2);
    (void)ini.ReadSections();
    // A write still works and the value reads back.
    ASSERT_TRUE(ini.WriteInteger(QStringLiteral("Cfg"), QStringLiteral("nChnl"), 5));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Cfg"), QStringLiteral("nChnl"), 2), 5);
}

TEST_F(IniTest, UserTextCannotInjectLinesOrSections)
{
    TZnIniFile ini(path);
    // A line break inside a value would end its line, and the rest would be read back as a section
    // and a key. Each CR or LF is stored as one blank, so CR LF leaves two blanks before "[Cfg]"
    // and the single LF leaves one.
    ASSERT_TRUE(
        ini.WriteString(QStringLiteral("Rec"), QStringLiteral("Title"), QStringLiteral("a\r\n[Cfg]\nnChnl=16")));
    // Section and key names need the same care as values; here the name itself tries to close its
    // header and open another.
    ASSERT_TRUE(ini.WriteString(QStringLiteral("Sec]\n[Cfg"), QStringLiteral("k\n=v"), QStringLiteral("x")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Cfg")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Rec"), QStringLiteral("Title"), {}), QStringLiteral("a  [Cfg] nChnl=16"));
}

TEST_F(IniTest, SectionsAndKeysCanBeRemoved)
{
    TZnIniFile ini(path);
    // The names Record1 and Recorded share a long beginning, so erasing the first would expose a
    // comparison by prefix.
    ASSERT_TRUE(ini.WriteStrings(QStringLiteral("Record1"), {{"Pos", "0"}, {"Size", "2000"}}));
    ASSERT_TRUE(ini.WriteString(QStringLiteral("Recorded"), QStringLiteral("Count"), QStringLiteral("1")));
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Record1", "Recorded"}));
    EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("record1")), (QStringList{"Pos=0", "Size=2000"}));
    ASSERT_TRUE(ini.DeleteKey(QStringLiteral("Record1"), QStringLiteral("pos")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Record1"), QStringLiteral("Pos")));
    ASSERT_TRUE(ini.EraseSection(QStringLiteral("RECORD1")));
    EXPECT_EQ(ini.ReadSections(), QStringList{"Recorded"});
    // Lookups find the sections at their places after a removal and an addition, in a batch as in the file.
    EXPECT_EQ(ini.ReadString(QStringLiteral("recorded"), QStringLiteral("count"), {}), QStringLiteral("1"));
    // Until the commit, reads through the same object must already show the pending changes:
    // Record2 is found and Recorded is gone.
    ini.BeginBatch();
    ASSERT_TRUE(ini.WriteString(QStringLiteral("Record2"), QStringLiteral("Pos"), QStringLiteral("5")));
    ASSERT_TRUE(ini.EraseSection(QStringLiteral("recorded")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("RECORD2"), QStringLiteral("pos"), {}), QStringLiteral("5"));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Recorded")));
    ASSERT_TRUE(ini.CommitBatch());
    // Forces the last check to read what the commit put on disk, not what is still in memory.
    TZnIniFile::DropCache();
    EXPECT_EQ(ini.ReadSections(), QStringList{"Record2"});
}

TEST_F(IniTest, SeveralSectionsAreWrittenInOneReplacementOfTheFile)
{
    writeRaw("[General]\r\nRecorded=1\r\n[Record1]\r\nPos=0\r\n");
    // The inode number identifies the file behind the name. It changes when another file is
    // renamed over the path and stays when the file is rewritten in place or left alone. A failed
    // stat gives 0.
    const auto inode = [this] {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
    };
    const quint64 before = inode();
    TZnIniFile ini(path);
    // A new section goes after the existing ones, an existing one is found without regard to case, and a
    // section without keys is not created.
    ASSERT_TRUE(ini.WriteSections({{QStringLiteral("Record2"), {{"Pos", "1024"}, {"Size", "2000"}}},
                                   {QStringLiteral("general"), {{"Recorded", "2"}}},
                                   {QStringLiteral("Empty"), {}}}));
    EXPECT_EQ(raw(),
              QByteArray("[General]\r\nRecorded=2\r\n[Record1]\r\nPos=0\r\n[Record2]\r\nPos=1024\r\nSize=2000\r\n"));
    const quint64 written = inode();
    EXPECT_NE(written, before) << "the file is replaced, not rewritten in place";
    // Writing the same values again changes nothing on disk.
    ASSERT_TRUE(ini.WriteSections(
        {{QStringLiteral("RECORD2"), {{"size", "2000"}}}, {QStringLiteral("General"), {{"Recorded", "2"}}}}));
    // An unchanged inode means that the file was not replaced, so equal values cost no write. Pos,
    // which this call does not mention, is not treated as removed.
    EXPECT_EQ(inode(), written);
    EXPECT_FALSE(TZnIniFile(QStringLiteral("/nonexistent-folder/a.ini"))
                     .WriteSections({{QStringLiteral("S"), {{"K", "v"}}}, {QStringLiteral("T"), {{"K", "v"}}}}));
}

TEST_F(IniTest, ChangesByAnotherWriterAreSeen)
{
    TZnIniFile ini(path);
    ASSERT_TRUE(ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("one")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("K"), {}), QStringLiteral("one"));
    // Another process replaces the file (a new file under the same name, as every write here does).
    const QString other = dir.filePath(QStringLiteral("other"));
    // The new text is prepared under another name and then moved into place, so the path gets a
    // different file of a different size. The cache is not dropped here: the next read has to
    // notice the change by itself.
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[S]\nK=two, longer\n");
    f.close();
    // QFile::rename does not overwrite an existing file, so the old one has to go first.
    QFile::remove(path);
    ASSERT_TRUE(QFile::rename(other, path));
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("K"), {}), QStringLiteral("two, longer"));
}

TEST_F(IniTest, ConcurrentWritersLoseNoKey)
{
    constexpr int threads = 4, keys = 50;
    std::vector<std::thread> pool;
    // Each thread uses its own object on the same path and its own section. Every write replaces
    // the whole file, so two overlapping cycles of read, change and replace would lose one
    // thread's key. All 4 x 50 = 200 keys must be there at the end.
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([this, t] {
            TZnIniFile ini(path);
            for (int k = 0; k < keys; ++k)
                ini.WriteInteger(QStringLiteral("T%1").arg(t), QStringLiteral("K%1").arg(k), k);
        });
    for (auto& th : pool)
        th.join();
    // The keys are to be counted in the file, not in the cached copy the threads shared.
    TZnIniFile::DropCache();
    TZnIniFile ini(path);
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(ini.ReadSection(QStringLiteral("T%1").arg(t)).size(), keys) << t;
}

TEST_F(IniTest, UnwritableFolderReportsFailureAndKeepsNothingHalfWritten)
{
    TZnIniFile ini(QStringLiteral("/nonexistent-folder/a.ini"));
    EXPECT_FALSE(ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v")));
    // The refused value must not linger in memory: a read after the failed write gives the
    // default, not "v".
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d")), QStringLiteral("d"));
}

// A file that cannot be written (a full disk, a missing folder) is reported as a write, and once a minute
// however often the program tries: not once per key.
TEST_F(IniTest, FailedWritesAreReportedAsWritesOnceAMinute)
{
    QStringList shown;
    const ErrorHandler previous = SetErrorHandler(
        [&](const QString& step, const QString& details) { shown << step + QStringLiteral(": ") + details; });
    TZnIniFile ini(dir.filePath(QStringLiteral("missing-folder/Pack.PAR")));
    // All 78 attempts fail, but they fall within the same minute and so give one report. Every
    // call must still return false, whether or not it was reported.
    for (int i = 0; i < 78; ++i)
        EXPECT_FALSE(ini.WriteInteger(QStringLiteral("PackPos"), QStringLiteral("Chnl_01"), i));
    // The handler refers to the local list, so it has to be taken out before the test can return.
    // That is why the ASSERT comes only after this line.
    SetErrorHandler(previous);
    ASSERT_EQ(shown.size(), 1) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(shown.first().startsWith(QLatin1String("WriteIniFile: "))) << shown.first().toStdString();
    EXPECT_TRUE(shown.first().contains(QLatin1String("missing-folder/Pack.PAR"))) << shown.first().toStdString();
}

} // namespace
