// Safety copies, day tables and the recovery stages of the recordings cursor.

#include "DbTestSupport.h"
#include "db/DbErrors.h"
#include "db/TZnEdTbl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <sys/stat.h>

class CopiesTest : public DbTest {
protected:
    // Declared before the cursor, so it is destroyed after it.
    std::unique_ptr<TPVXDataSource> ds;
    TZnEdTbl table;
    QStringList events;
    const QDate day{2004, 1, 1};

    void SetUp() override
    {
        DbTest::SetUp();
        ds = source(QString());
        table.SetDataSource(ds.get());
        for (auto [event, name] : {std::pair{&table.ZnCopy1, "copy1"},
                                   {&table.ZnCopy2, "copy2"},
                                   {&table.ZnRest1, "rest1"},
                                   {&table.ZnRest2, "rest2"},
                                   {&table.ZnRest0, "rest0"},
                                   {&table.ZnDelFiles, "delfiles"},
                                   {&table.ZnMapRebuilt, "maprebuilt"},
                                   {&table.ZnNewTable, "newtable"}})
            *event = [this, name = name](TZnEdTbl* sender) { // clang 14 captures no structured binding
                EXPECT_EQ(sender, &table);
                events << QString::fromLatin1(name);
            };
    }
    void TearDown() override { table.SetDataSource(nullptr); }

    // Each record gets its own Post, because the copies are triggered by counting posts. Channels
    // run from 1 to 16 and start at 1 again on every call.
    void post(int count)
    {
        for (int i = 0; i < count; ++i) {
            table.Append();
            table.SetFieldValue(QStringLiteral("Chanel"), int32_t(i % 16 + 1));
            table.Post();
        }
    }
    QString path(const QString& sub, const char* ext) { return dir + sub + QStringLiteral("01.01.04") + ext; }

    // Ten rows posted with both copies on, the table closed; returns its file with a damaged header.
    QByteArray tenRowsWithBothCopiesThenDamaged()
    {
        table.Copy2_On = true;
        table.Copy2_N = 10;
        EXPECT_TRUE(table.OpenDay(true, day));
        post(10);
        table.Close();
        ds->Close();
        QByteArray bytes = readAll(path(QString(), ".cds"));
        setWord(bytes, 16, 1);
        return bytes;
    }
};

TEST(DayTables, NamesAndFolders)
{
    struct Case {
        QDate day;
        const char* name;
    };
    const Case cases[] = {{QDate(2004, 1, 1), "01.01.04.cds"},
                          {QDate(2003, 12, 31), "12.31.03.cds"},
                          {QDate(1999, 7, 4), "07.04.99.cds"}};
    for (const Case& c : cases)
        EXPECT_EQ(TZnEdTbl::DayTableName(c.day), QString::fromLatin1(c.name));
    EXPECT_EQ(RecordSchema::BackupDayFolder(QStringLiteral("/b/BkUp/"), QDate(2004, 1, 1)),
              QStringLiteral("/b/BkUp/01.01.04/"));
    EXPECT_EQ(RecordSchema::DefaultDatabaseFolder(QStringLiteral("/h/")), QStringLiteral("/h/db/"));
}

TEST_F(CopiesTest, OpenDayWithoutCreationTouchesNothing)
{
    // Without leave to create, a missing day is reported by false, and no file of that day may be
    // left behind.
    EXPECT_FALSE(table.OpenDay(false, day));
    EXPECT_TRUE(QDir(dir).entryList(QDir::Files).filter(QStringLiteral("01.01.04")).isEmpty());
    EXPECT_TRUE(table.OpenDay(true, day));
    EXPECT_TRUE(table.Active());
    EXPECT_TRUE(QFileInfo::exists(path(QString(), ".cds")));
}

TEST_F(CopiesTest, CopyOneRefreshesEveryTenthPostWithTheFlushedTable)
{
    ASSERT_TRUE(table.OpenDay(true, day));
    post(9);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Safe/"), ".cds")));
    post(1); // the tenth post: the copy shows the table as flushed before it
    EXPECT_EQ(events, QStringList{QStringLiteral("copy1")});
    const QByteArray copy = readAll(path(QStringLiteral("Safe/"), ".cds"));
    EXPECT_EQ(word(copy, 4), 10u);
    EXPECT_EQ(word(readAll(path(QStringLiteral("Safe/"), ".dnx")), 4), 10u);
    post(10);
    EXPECT_EQ(events.size(), 2);
    EXPECT_EQ(word(readAll(path(QStringLiteral("Safe/"), ".cds")), 4), 20u);
    EXPECT_FALSE(QDir(dir + QStringLiteral("ReAnim")).exists());
    EXPECT_EQ(table.Copy1Counter(), 0);

    table.Copy2_On = true;
    table.Copy2_N = 3;
    post(3);
    EXPECT_TRUE(events.contains(QStringLiteral("copy2")));
    EXPECT_EQ(word(readAll(path(QStringLiteral("ReAnim/"), ".cds")), 4),
              23u); // the 23rd record is appended before its post
}

TEST_F(CopiesTest, DamagedTableIsRecoveredFromCopyOne)
{
    ASSERT_TRUE(table.OpenDay(true, day));
    post(10);
    table.Close();
    ds->Close();
    QByteArray bytes = readAll(path(QString(), ".cds"));
    // Overwrites one header word and keeps the file's length, so opening must notice the damage
    // from the contents.
    setWord(bytes, 16, 12345);
    writeAll(path(QString(), ".cds"), bytes);
    // Drops the copy1 entry from the tenth post, leaving only what the recovery reports.
    events.clear();
    ASSERT_TRUE(table.OpenDay(false, day));
    EXPECT_EQ(events, QStringList{QStringLiteral("rest1")});
    // Nothing is lost, because copy 1 was taken at the tenth and last post.
    EXPECT_EQ(table.RecordCount(), 10);
    // What failed to open is kept.
    EXPECT_EQ(readAll(dir + QStringLiteral("Damaged/01.01.04.cds")).size(), bytes.size());
}

// A folder or a FIFO where the table should be: moved into Damaged/ whole, and the table comes back from copy 1
// (before, the copies could not be written over it, and the last stage deleted them).
TEST_F(CopiesTest, TableThatIsNoFileGoesAsideAndComesBackFromCopyOne)
{
    ASSERT_TRUE(table.OpenDay(true, day));
    post(10);
    table.Close();
    ds->Close();
    const QString cds = path(QString(), ".cds");
    const QByteArray name = QFile::encodeName(cds);
    const std::pair<const char*, std::function<bool()>> cases[] = {
        {"a folder", [&] { return QDir().mkdir(cds); }},
        {"a FIFO", [&] { return ::mkfifo(name.constData(), 0600) == 0; }},
    };
    int n = 0;
    for (const auto& [what, make] : cases) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(QFile::remove(cds));
        ASSERT_TRUE(make());
        events.clear();
        ASSERT_TRUE(table.OpenDay(false, day));
        EXPECT_EQ(events, QStringList{QStringLiteral("rest1")});
        EXPECT_EQ(table.RecordCount(), 10);
        EXPECT_TRUE(QFileInfo(cds).isFile());
        const QString aside = dir + QStringLiteral("Damaged/01.01.04.cds") + (n++ ? QStringLiteral(".1") : QString());
        EXPECT_TRUE(QFileInfo::exists(aside) && !QFileInfo(aside).isFile()) << aside.toStdString();
        table.Close();
        ds->Close();
    }
}

// A damaged record map beside a sound table: the map is rebuilt from the table, so the rows posted since the
// last safety copy stay; the damaged map is kept.
TEST_F(CopiesTest, DamagedMapIsRebuiltFromItsTableNotReplacedByACopy)
{
    ASSERT_TRUE(table.OpenDay(true, day));
    post(15); // copy 1 holds the first 10
    table.Close();
    ds->Close();
    const QByteArray cases[] = {QByteArray("garbage, not a map"), QByteArray(), QByteArray(16, '\xff')};
    for (const QByteArray& damaged : cases) {
        SCOPED_TRACE(damaged.toHex().toStdString());
        writeAll(path(QString(), ".dnx"), damaged);
        events.clear();
        ASSERT_TRUE(table.OpenDay(false, day));
        EXPECT_EQ(events, QStringList{QStringLiteral("maprebuilt")});
        EXPECT_EQ(table.RecordCount(), 15);
        EXPECT_EQ(readAll(dir + QStringLiteral("Damaged/01.01.04.dnx")), damaged);
        table.Close();
        ds->Close();
        EXPECT_EQ(word(readAll(path(QString(), ".dnx")), 4), 15u) << "the rebuilt map is saved";
    }
    // A folder (with something in it) where the map should be: moved into Damaged/ whole, the map rebuilt.
    ASSERT_TRUE(QFile::remove(path(QString(), ".dnx")));
    ASSERT_TRUE(QDir().mkpath(path(QString(), ".dnx")));
    writeAll(path(QString(), ".dnx") + QStringLiteral("/kept.txt"), "someone's");
    events.clear();
    ASSERT_TRUE(table.OpenDay(false, day));
    EXPECT_EQ(events, QStringList{QStringLiteral("maprebuilt")});
    EXPECT_EQ(table.RecordCount(), 15);
    // Beside the damaged maps kept above, under a name of its own.
    EXPECT_EQ(readAll(dir + QStringLiteral("Damaged/01.01.04.dnx.1/kept.txt")), QByteArray("someone's"));
}

TEST_F(CopiesTest, RecoveryStagesRunInOrderAndTheLastErrorReachesTheCaller)
{
    const QByteArray bytes = tenRowsWithBothCopiesThenDamaged();
    // Copy 1 damaged as well: copy 2 is used.
    writeAll(path(QString(), ".cds"), bytes);
    writeAll(path(QStringLiteral("Safe/"), ".cds"), bytes);
    events.clear();
    ASSERT_TRUE(table.OpenDay(false, day));
    EXPECT_EQ(events, (QStringList{QStringLiteral("rest1"), QStringLiteral("rest2")}));
    EXPECT_EQ(table.RecordCount(), 10);
    table.Close();
    ds->Close();

    // Everything damaged: the last stage refreshes the copies and its error reaches the caller.
    writeAll(path(QString(), ".cds"), bytes);
    writeAll(path(QStringLiteral("Safe/"), ".cds"), bytes);
    writeAll(path(QStringLiteral("ReAnim/"), ".cds"), bytes);
    events.clear();
    EXPECT_THROW(table.OpenDay(false, day), EOpenCreateError);
    EXPECT_EQ(events, (QStringList{QStringLiteral("rest1"), QStringLiteral("rest2"), QStringLiteral("rest0")}));
    EXPECT_FALSE(table.Active());
}

// The table and both copies damaged, opened by the recorder (which creates the day's table): the day goes
// on in a new table that takes rows, and every damaged file is kept.
TEST_F(CopiesTest, EverythingDamagedStartsANewTableForTheDayAndKeepsTheDamagedFiles)
{
    const QByteArray bytes = tenRowsWithBothCopiesThenDamaged();
    for (const QString& sub : {QString(), QStringLiteral("Safe/"), QStringLiteral("ReAnim/")})
        writeAll(path(sub, ".cds"), bytes + sub.toUtf8()); // each one told apart by its last bytes
    events.clear();
    ASSERT_TRUE(table.OpenDay(true, day));
    EXPECT_EQ(events,
              (QStringList{QStringLiteral("rest1"), QStringLiteral("rest2"), QStringLiteral("rest0"),
                           QStringLiteral("newtable")}));
    ASSERT_TRUE(table.Active());
    EXPECT_EQ(table.RecordCount(), 0);
    post(3);
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(readAll(dir + QStringLiteral("Damaged/01.01.04.cds")), bytes);
    EXPECT_EQ(readAll(dir + QStringLiteral("Damaged/Safe/01.01.04.cds")), bytes + "Safe/");
    EXPECT_EQ(readAll(dir + QStringLiteral("Damaged/ReAnim/01.01.04.cds")), bytes + "ReAnim/");
    table.Close();
    ds->Close();
    ASSERT_TRUE(table.OpenDay(false, day)) << "readers find the day's new table under the day's name";
    EXPECT_EQ(table.RecordCount(), 3);
}

TEST_F(CopiesTest, DeleteDayFilesRemovesEveryCopy)
{
    table.Copy2_On = true;
    // With both intervals at 1, a single post is enough to fill both copy folders.
    table.Copy1_T = 1;
    table.Copy2_N = 1;
    ASSERT_TRUE(table.OpenDay(true, day));
    post(1);
    writeAll(path(QString(), ".PAR"), "[Pack]\n");
    table.Close();
    ds->Close();
    // The size adds up three files: the table, 36 bytes of .dnx for one record, and the 7 bytes of
    // "[Pack]" with its line break written above.
    EXPECT_EQ(TZnEdTbl::TripleSize(dir, QStringLiteral("01.01.04.cds")),
              QFileInfo(path(QString(), ".cds")).size() + 36 + 7);
    table.DeleteDayFiles();
    EXPECT_TRUE(events.contains(QStringLiteral("delfiles")));
    for (const char* sub : {"", "Safe/", "ReAnim/"})
        for (const char* ext : {".cds", ".dnx", ".PAR"})
            EXPECT_FALSE(QFileInfo::exists(path(QString::fromLatin1(sub), ext))) << sub << ext;
    // Missing files count as 0 bytes and are not an error.
    EXPECT_EQ(TZnEdTbl::TripleSize(dir, QStringLiteral("01.01.04.cds")), 0);
}

TEST_F(CopiesTest, EnsureTableCreatesAMissingTable)
{
    ds->SetTableName(QStringLiteral("SvArc.cds"));
    // The cursor is activated while the table does not exist yet. EnsureTable then creates the
    // file and leaves both the source and the cursor open.
    table.SetActive(true);
    EXPECT_TRUE(table.EnsureTable());
    EXPECT_TRUE(ds->Active());
    EXPECT_TRUE(table.Active());
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("SvArc.cds")));
}
