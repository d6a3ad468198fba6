// The column file beside a table: filters and map rebuilds read it, and it is trusted only while it
// matches the table.

#include "DbTestSupport.h"
#include "db/DbErrors.h"
#include "db/TColumnFile.h"
#include "db/TableTriple.h"

#include <QFileInfo>
#include <functional>
#include <limits>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr double kDay = 37987;

// The record numbers a cursor shows for a filter text. With byRecords the filter is made to read every
// record (a filter handler that accepts all), the way it works without a column file.
std::vector<uint32_t> filtered(TPVXDataSource& ds, const QString& text, bool byRecords = false,
                               const TPVXTable::TBoundCheck& bound = {})
{
    TPVXTable view;
    view.SetDataSource(&ds);
    view.SetActive(true);
    view.BoundCheck = bound;
    if (byRecords)
        view.OnFilterRecord = [](TPVXTable*, bool& accept) { accept = true; };
    view.SetFilterText(text);
    view.SetFiltered(true);
    std::vector<uint32_t> recNos;
    for (int i = 0; i < view.RecordCount(); ++i)
        recNos.push_back(view.RecNoOfPosition(i));
    view.SetDataSource(nullptr);
    return recNos;
}

// Overwrites the channel of a record in the table file directly, as a program that does not know the
// column file would.
void pokeChannel(const QString& table, uint32_t recNo, int32_t chanel)
{
    QFile f(table);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray header = f.read(12);
    const auto* p = reinterpret_cast<const uint8_t*>(header.constData());
    const uint32_t dataOffset = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    const uint32_t recordLength = uint32_t(p[8]) | uint32_t(p[9]) << 8 | uint32_t(p[10]) << 16 | uint32_t(p[11]) << 24;
    ASSERT_TRUE(f.seek(qint64(dataOffset) + qint64(recNo) * (recordLength + 1) + 1)); // Chanel is the first field
    ASSERT_EQ(f.write(reinterpret_cast<const char*>(&chanel), 4), 4);
}

} // namespace

class ColumnFileTest : public DbTest {
public:
    // A table of n rows, channel i % 16 + 1, start times spread over two days; every seventh row deleted.
    void makeTable(int n)
    {
        auto ds = source();
        ds->Open();
        TPVXTable writer;
        writer.SetDataSource(ds.get());
        writer.SetActive(true);
        std::vector<std::pair<int, double>> rows;
        for (int i = 0; i < n; ++i)
            rows.push_back({i % 16 + 1, kDay + double(i) / n * 2});
        appendRows(writer, rows);
        std::vector<int64_t> marked;
        for (int i = 0; i < n; i += 7)
            marked.push_back(i);
        ds->DeleteRecords(marked);
        writer.SetDataSource(nullptr);
    }
    std::unique_ptr<TPVXDataSource> reader()
    {
        auto ds = source();
        ds->SetReadOnly(true);
        ds->Open();
        return ds;
    }
    using DbTest::source;
    QString table() const { return dir + QStringLiteral("t.cds"); }
    QString columns() const { return dir + QStringLiteral("t.cdc"); }
};

TEST_F(ColumnFileTest, FiltersReadTheColumnsAndAgreeWithTheRecords)
{
    makeTable(3000); // past the first capacity of the column file: it grew while the rows were appended
    ASSERT_TRUE(QFileInfo::exists(columns()));
    auto ds = reader();
    ASSERT_TRUE(ds->Columns().Usable());
    const char* texts[] = {
        "Chanel=3",
        "Chanel<>3",
        "Chanel>14",
        "Chanel<2",
        "Chanel>=15",
        "Chanel<=1",
        "Chanel=2.5",
        "Chanel>2;Chanel<5",
        "LenPos=0",
        "StartTime=37988",
        "StartTime>=0.75",
        "StartTime<37987.5",
        "StartTime>=37987.5; StartTime<=37988.25",
        "Chanel=3;Comment=", // a text condition: the records are read
    };
    for (const char* text : texts) {
        const std::vector<uint32_t> byColumns = filtered(*ds, QString::fromUtf8(text));
        EXPECT_EQ(byColumns, filtered(*ds, QString::fromUtf8(text), true)) << text;
        EXPECT_FALSE(byColumns.empty() && std::string(text) == "Chanel=3") << text;
    }
    EXPECT_EQ(filtered(*ds, QStringLiteral("Chanel=3")).size(),
              filtered(*ds, QStringLiteral("Chanel=3;Chanel=3")).size());
}

// A lower bound per channel (the window's check of the packed rings): read from the columns in one pass, the
// same records as through the records, for whole-number and date-time values and channels beyond the bounds.
TEST_F(ColumnFileTest, BoundCheckAgreesWithTheRecords)
{
    const int n = 3000;
    makeTable(n);
    auto ds = reader();
    ASSERT_TRUE(ds->Columns().Usable());
    constexpr int64_t all = std::numeric_limits<int64_t>::min(), none = std::numeric_limits<int64_t>::max();
    std::vector<int64_t> oddChannels(17), firstFour(5, all), secondDay(17, none);
    for (int ch = 0; ch <= 16; ++ch)
        oddChannels[size_t(ch)] = ch % 2 ? ch - 1 : ch; // a channel above its bound passes
    firstFour[0] = none;
    for (int ch = 1; ch <= 16; ch += 2)
        secondDay[size_t(ch)] = int64_t(kDay) + 1;
    struct Case {
        const char* name;
        TPVXTable::TBoundCheck bound;
        std::function<bool(int ch, double start)> expected;
    };
    const Case cases[] = {
        {"odd channels", {"Chanel", "Chanel", oddChannels}, [](int ch, double) { return ch % 2 == 1; }},
        {"channels 1 to 4", {"Chanel", "Chanel", firstFour}, [](int ch, double) { return ch <= 4; }},
        {"odd channels after the first day",
         {"Chanel", "StartTime", secondDay},
         [](int ch, double start) { return ch % 2 == 1 && start > kDay + 1; }},
        {"channels 1 to 4, channel 3 only", {"Chanel", "Chanel", firstFour}, [](int ch, double) { return ch == 3; }},
    };
    for (const Case& c : cases) {
        const QString text =
            std::string(c.name).find("only") != std::string::npos ? QStringLiteral("Chanel=3") : QString();
        std::vector<uint32_t> expected;
        for (int i = 0; i < n; ++i)
            if (i % 7 != 0 && c.expected(i % 16 + 1, kDay + double(i) / n * 2))
                expected.push_back(uint32_t(i));
        EXPECT_EQ(filtered(*ds, text, false, c.bound), expected) << c.name;
        EXPECT_EQ(filtered(*ds, text, true, c.bound), expected) << c.name;
    }
}

TEST_F(ColumnFileTest, WritesOfTheOpeningKeepTheColumnsInStep)
{
    makeTable(200);
    auto ds = source();
    ds->Open();
    ASSERT_TRUE(ds->Columns().Usable());
    const int before = int(filtered(*ds, QStringLiteral("Chanel=5")).size());
    ds->LoadRecord(4); // channel 5
    ds->StoredFields()[0]->SetValue(int32_t(99)); // rewritten (written through at once)
    TPVXTable writer;
    writer.SetDataSource(ds.get());
    writer.SetActive(true);
    appendRows(writer, {{99, kDay}, {99, kDay + 1}}); // appended
    ds->DeleteRecord(ds->RecordMap().At(0).RecNo); // deleted (record 1, channel 2)
    writer.SetDataSource(nullptr);
    EXPECT_EQ(filtered(*ds, QStringLiteral("Chanel=99")).size(), 3u);
    EXPECT_EQ(int(filtered(*ds, QStringLiteral("Chanel=5")).size()), before - 1);
    EXPECT_EQ(filtered(*ds, QStringLiteral("Chanel=5")), filtered(*ds, QStringLiteral("Chanel=5"), true));
    EXPECT_EQ(filtered(*ds, QStringLiteral("Chanel=99")), filtered(*ds, QStringLiteral("Chanel=99"), true));
    ds->Close();

    // Closed cleanly: another opening trusts the file and sees the same.
    auto again = reader();
    EXPECT_TRUE(again->Columns().Usable());
    EXPECT_EQ(filtered(*again, QStringLiteral("Chanel=99")).size(), 3u);
    EXPECT_EQ(filtered(*again, QStringLiteral("Chanel=2")), filtered(*again, QStringLiteral("Chanel=2"), true));
}

// A column file that may not match the table is never used for reading; a writer builds it anew.
TEST_F(ColumnFileTest, DistrustedWhenItMayNotMatchTheTable)
{
    struct Case {
        const char* what;
        std::function<void(ColumnFileTest&)> spoil;
    };
    const Case cases[] = {
        {"table changed by another program", [](ColumnFileTest& t) { pokeChannel(t.table(), 1, 77); }},
        {"column file damaged",
         [](ColumnFileTest& t) {
             QByteArray bytes = readAll(t.columns());
             bytes[20] = char(bytes[20] ^ 0x40); // slot size
             writeAll(t.columns(), bytes);
             pokeChannel(t.table(), 1, 77);
         }},
        {"column file cut short",
         [](ColumnFileTest& t) {
             writeAll(t.columns(), readAll(t.columns()).left(100));
             pokeChannel(t.table(), 1, 77);
         }},
        {"writer killed while it held the file",
         [](ColumnFileTest& t) {
             const pid_t child = fork();
             ASSERT_GE(child, 0);
             if (child == 0) {
                 auto ds = t.source();
                 ds->Open();
                 TPVXTable w;
                 w.SetDataSource(ds.get());
                 w.SetActive(true);
                 w.SetFilterText(QStringLiteral("Chanel=2"));
                 w.SetFiltered(true);
                 w.First();
                 w.SetFieldValue(QStringLiteral("Chanel"), int32_t(77));
                 w.Post();
                 ds->Flush();
                 ::kill(::getpid(), SIGKILL);
                 ::_exit(1);
             }
             int status = 0;
             ASSERT_EQ(::waitpid(child, &status, 0), child);
             ASSERT_TRUE(WIFSIGNALED(status));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(table());
        QFile::remove(columns());
        QFile::remove(dir + QStringLiteral("t.dnx"));
        makeTable(100);
        c.spoil(*this);
        {
            auto ds = reader();
            EXPECT_FALSE(ds->Columns().Usable());
            EXPECT_EQ(filtered(*ds, QStringLiteral("Chanel=77")).size(), 1u);
        }
        {
            auto ds = source();
            ds->Open();
            EXPECT_TRUE(ds->Columns().Usable()); // built anew from the table
            EXPECT_EQ(filtered(*ds, QStringLiteral("Chanel=77")).size(), 1u);
        }
        auto ds = reader();
        EXPECT_TRUE(ds->Columns().Usable());
        EXPECT_EQ(filtered(*ds, QStringLiteral("Chanel=77")).size(), 1u);
    }
}

// While a writer has the table open it keeps the file in step, and a reader may use it.
TEST_F(ColumnFileTest, ReaderUsesTheFileOfALiveWriter)
{
    makeTable(100);
    auto writer = source();
    writer->Open();
    auto ds = reader();
    ASSERT_TRUE(ds->ReadOnly());
    EXPECT_TRUE(ds->Columns().Usable());
    writer->LoadRecord(1);
    writer->StoredFields()[0]->SetValue(int32_t(77)); // written through at once
    EXPECT_EQ(filtered(*ds, QStringLiteral("Chanel=77")), std::vector<uint32_t>{1});
    writer->Close();
    writer.reset();
    auto after = reader();
    EXPECT_TRUE(after->Columns().Usable());
    EXPECT_EQ(filtered(*after, QStringLiteral("Chanel=77")), std::vector<uint32_t>{1});
}

TEST_F(ColumnFileTest, MissingMapIsRebuiltFromTheStatusColumn)
{
    makeTable(500);
    std::vector<uint32_t> live;
    for (uint32_t r = 0; r < 500; ++r)
        if (r % 7 != 0)
            live.push_back(r);
    ASSERT_TRUE(QFile::remove(dir + QStringLiteral("t.dnx")));
    auto ds = reader();
    ASSERT_TRUE(ds->Columns().Usable());
    std::vector<uint32_t> mapped;
    for (const TMapEntry& e : ds->RecordMap().Entries())
        mapped.push_back(e.RecNo);
    EXPECT_EQ(mapped, live);
}

TEST_F(ColumnFileTest, DeletedWithTheTableButNeverCopied)
{
    makeTable(10);
    ASSERT_TRUE(QFileInfo::exists(columns()));
    ASSERT_TRUE(
        TableTriple::Copy(dir, QStringLiteral("t.cds"), dir + QStringLiteral("copy/"), QStringLiteral("t.cds")));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("copy/t.cdc")));
    TableTriple::Delete(dir, QStringLiteral("t.cds"));
    EXPECT_FALSE(QFileInfo::exists(columns()));
    EXPECT_FALSE(QFileInfo::exists(table()));
}

// Another program shortens the table while it is open: reads report it, nothing crashes.
TEST_F(ColumnFileTest, TableShortenedBehindTheOpeningIsReported)
{
    makeTable(2000);
    auto ds = reader();
    ASSERT_EQ(::truncate(QFile::encodeName(table()).constData(), 200), 0);
    TPVXTable view;
    view.SetDataSource(ds.get());
    view.SetActive(true);
    try {
        view.FindNext(QStringLiteral("Comment"), QStringLiteral("x"), -1); // reads every record
        view.ReadRow(view.RecordCount() - 1);
        FAIL() << "no error";
    } catch (const EDataReadError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("shortened"))) << e.Message().toStdString();
    }
    view.SetDataSource(nullptr);
}
