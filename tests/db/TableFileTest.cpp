// Table files: creation bytes, header checks, record slots, truncation, read-only use and damaged files.

#include "DbTestSupport.h"
#include "db/DbErrors.h"

#include <QFileInfo>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

// The header takes 32 bytes and the field descriptors the next 79, which gives the 111 bytes of a
// table without records. The source is closed before the bytes are read, so the test sees what a
// finished creation leaves on disk.
TEST_F(DbTest, NewRecordingsTableHasTheKnownBytes)
{
    auto ds = source(QStringLiteral("new"));
    ds->Open();
    ds->Close();
    const QByteArray cds = readAll(dir + "new.cds");
    ASSERT_EQ(cds.size(), 111);
    EXPECT_EQ(word(cds, 0), 111u);
    EXPECT_EQ(word(cds, 4), 0u);
    EXPECT_EQ(word(cds, 8), 104u);
    // The record length of 104 counts the field bytes alone. On disk a record takes 105 bytes,
    // because one more byte stands in front of the fields.
    EXPECT_EQ(word(cds, 12), 8u);
    EXPECT_EQ(word(cds, 16), 683258u);
    EXPECT_EQ(word(cds, 20), 0u);
    EXPECT_EQ(cds.mid(24, 8), QByteArray(8, '\0'));
    EXPECT_EQ(readAll(dir + "new.dnx"), QByteArray(32, '\0'));

    // The stored fields come back with the offsets of the schema.
    ds->Open();
    // Offsets start at 1 because byte 0 of a record is not part of a field. The text field at 21
    // holds 40 bytes, so its successor starts at 61; the last field starts at 85 and ends with the
    // 105-byte record.
    const int offsets[] = {1, 5, 13, 21, 61, 65, 69, 85};
    ASSERT_EQ(ds->StoredFields().Count(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ds->StoredFields()[i]->Offset, offsets[i]) << i;
    EXPECT_EQ(ds->StoredFields()[3]->FieldSize, 40u);
}

TEST_F(DbTest, ChecksumRisesByOnePerRecordAndCountCopyFollows)
{
    auto ds = source();
    ds->Open();
    for (int i = 0; i < 3; ++i)
        ds->AppendBlank();
    // The header words are read from disk while the source is still open, so the flush has to
    // bring them up to date first.
    ds->Flush();
    const QByteArray cds = readAll(dir + "t.cds");
    EXPECT_EQ(word(cds, 4), 3u);
    EXPECT_EQ(word(cds, 20), 3u);
    // An empty table has checksum 683258, and three records make it 683261. The count and its copy
    // both rise by 3, yet the sum moves by 3 and not by 6.
    EXPECT_EQ(word(cds, 16), 683261u);
    EXPECT_EQ(cds.size(), 111 + 3 * 105);
}

TEST_F(DbTest, DamagedHeadersFailWithMessageNamingTheFile)
{
    {
        auto ds = source();
        ds->Open();
        for (int i = 0; i < 2; ++i)
            ds->AppendBlank();
        ds->Close();
    }
    // The intact file is 111 + 2 * 105 = 321 bytes long. Every case damages a fresh copy of it, so
    // the damages do not add up.
    const QByteArray good = readAll(dir + "t.cds");
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
        const char* message;
    };
    // The expected text also fixes which check reports the damage. Chopping 50 bytes leaves 271 of
    // 321 with an intact header, so the length is blamed; cutting to 20 bytes leaves less than the
    // 32-byte header, so the header is.
    const Case cases[] = {
        {"count differs from its copy", [](QByteArray& b) { setWord(b, 20, 1); }, "Invalid file header"},
        {"checksum changed", [](QByteArray& b) { setWord(b, 16, 1); }, "Invalid file header"},
        {"data offset below 32", [](QByteArray& b) { setWord(b, 0, 8); }, "Invalid file header"},
        {"file shorter than the records", [](QByteArray& b) { b.chop(50); }, "shorter than its header says"},
        {"file shorter than the header", [](QByteArray& b) { b.truncate(20); }, "Invalid file header"},
        {"descriptor byte changed", [](QByteArray& b) { b[40] = 'X'; }, "Invalid file header"},
        {"data offset far beyond the file", [](QByteArray& b) { setWord(b, 0, 900000); },
         "shorter than its header says"},
    };
    for (const Case& c : cases) {
        QByteArray bytes = good;
        c.damage(bytes);
        writeAll(dir + "t.cds", bytes);
        auto ds = source();
        try {
            ds->Open();
            ADD_FAILURE() << c.what << ": opened";
        } catch (const EOpenCreateError& e) {
            EXPECT_TRUE(e.Message().contains(c.message)) << c.what << ": " << e.what();
            EXPECT_TRUE(e.Message().contains(dir + "t.cds")) << c.what;
        }
        EXPECT_FALSE(ds->Active()) << c.what;
    }
}

// Builds a table file with the given header values and descriptor bytes, with a correct checksum.
static QByteArray craftTable(uint32_t recordLength, uint32_t fieldCount, const QByteArray& area, uint32_t records)
{
    // The checksum is computed last, from the filled header and the descriptor area. With a
    // matching checksum and a file of the right length, a refusal has to come from the check of
    // the descriptors themselves.
    TTableHeader h;
    h.DataOffset = 32 + uint32_t(area.size());
    h.RecordCount = h.CountCopy = records;
    h.RecordLength = recordLength;
    h.FieldCount = fieldCount;
    TableFormat::Checksum(h, area, h.Checksum);
    QByteArray out(32, '\0');
    TableFormat::EncodeHeader(h, reinterpret_cast<uint8_t*>(out.data()));
    out += area;
    // Each record gets its extra leading byte: one record of length 8 adds 9 zero bytes.
    out += QByteArray(qsizetype(records) * (recordLength + 1), '\0');
    return out;
}

TEST_F(DbTest, ImplausibleDescriptorsAreRefused)
{
    // A descriptor is the name, a zero byte and a type byte; a string adds a four-byte size, low
    // byte first. The explicit lengths keep the zero byte, which would otherwise end the literal.
    const QByteArray oneInt = QByteArray("A\0", 2) + char(ftInteger);
    const QByteArray text0 = QByteArray("S\0", 2) + char(ftString) + QByteArray(4, '\0');
    const QByteArray textHuge = QByteArray("S\0", 2) + char(ftString) + QByteArray("\xff\xff\xff\x7f", 4);
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // The two string cases pass a record length equal to the field size, 0 and 0x7fffffff, so the
    // size itself must be refused and not a mismatch. The last case is the mismatch: one 4-byte
    // integer in a record of 8.
    const Case cases[] = {
        {"field count beyond the area", craftTable(4, 1000000, oneInt, 0)},
        {"no fields", craftTable(4, 0, oneInt, 0)},
        {"descriptor runs past the data offset", craftTable(4, 2, oneInt, 0)},
        {"unknown type", craftTable(4, 1, QByteArray("A\0\x09", 3), 0)},
        {"string of size zero", craftTable(0, 1, text0, 0)},
        {"absurd string size", craftTable(0x7fffffff, 1, textHuge, 0)},
        {"sizes differ from the record length", craftTable(8, 1, oneInt, 1)},
    };
    for (const Case& c : cases) {
        writeAll(dir + "c.cds", c.bytes);
        // A map file left by an earlier case must not influence the opening of the next table.
        QFile::remove(dir + "c.dnx");
        auto ds = source(QStringLiteral("c.cds"));
        EXPECT_THROW(ds->Open(), EOpenCreateError) << c.what;
        EXPECT_FALSE(ds->Active());
    }
}

TEST_F(DbTest, TableNameExtensionRules)
{
    struct Case {
        const char* name;
        const char* table;
        const char* map;
    };
    // A name without an extension gets .cds, while a given extension is kept. The map file
    // replaces the extension with .dnx in both cases.
    const Case cases[] = {{"plain", "plain.cds", "plain.dnx"}, {"other.tbl", "other.tbl", "other.dnx"}};
    for (const Case& c : cases) {
        auto ds = source(QString::fromLatin1(c.name));
        ds->Open();
        EXPECT_EQ(ds->TableName(), QString::fromLatin1(c.table));
        ds->Close();
        EXPECT_TRUE(QFileInfo::exists(dir + c.table)) << c.name;
        EXPECT_TRUE(QFileInfo::exists(dir + c.map)) << c.name;
    }
}

TEST_F(DbTest, CreateWithoutFieldsFailsAndLeavesNoFile)
{
    // Built directly and given no fields, so Open has no structure from which to create the
    // missing table.
    TPVXDataSource ds;
    ds.SetDatabaseName(dir + "sub/");
    ds.SetTableName(QStringLiteral("empty.cds"));
    try {
        ds.Open();
        FAIL();
    } catch (const EOpenCreateError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Fields structure is not defined."));
    }
    EXPECT_FALSE(QFileInfo::exists(dir + "sub/empty.cds"));
}

TEST_F(DbTest, DatabaseNameIsFixedWhileActive)
{
    auto ds = source();
    ds->Open();
    try {
        ds->SetDatabaseName(dir + "x/");
        FAIL();
    } catch (const EPropertyAssignError& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Can't assign value to DatabaseName property while DataSource is active."));
    }
}

TEST_F(DbTest, DeletingTheLastLiveRecordEmptiesTheFile)
{
    auto ds = source();
    ds->Open();
    ds->AppendBlank();
    ds->AppendBlank();
    ds->DeleteRecord(0);
    ds->DeleteRecord(0); // already deleted: nothing else changes
    EXPECT_EQ(ds->RecordMap().Count(), 1);
    // Record 0 is already deleted, so this removes the last live one. The file then shrinks to its
    // 111 bytes of header and descriptors, and numbering starts again at 0.
    ds->DeleteRecord(1);
    EXPECT_EQ(ds->RecordCount(), 0u);
    EXPECT_EQ(QFileInfo(dir + "t.cds").size(), 111);
    // The header on disk already agrees, so the table opens even without a clean close.
    auto other = source();
    other->SetReadOnly(true);
    EXPECT_NO_THROW(other->Open());
    EXPECT_EQ(other->RecordCount(), 0u);
    other->Close();
    ds->AppendBlank();
    EXPECT_EQ(ds->RecordMap().At(0).RecNo, 0u);
}

TEST_F(DbTest, RecordsOutsideTheTableAreErrors)
{
    auto ds = source();
    ds->Open();
    ds->AppendBlank();
    // Room for one whole record, 104 field bytes and the leading byte. With a single record in the
    // table, 0 is the one valid number and 1 is already outside.
    std::vector<uint8_t> buffer(105);
    EXPECT_THROW(ds->LoadRecord(1), EDataReadError);
    EXPECT_THROW(ds->ReadRecord(-1, buffer.data()), EDataReadError);
    EXPECT_THROW(ds->WriteRecord(5, buffer.data()), EDataWriteError);
    EXPECT_THROW(ds->DeleteRecord(7), EDataWriteError);
    EXPECT_THROW(ds->IsDeleted(1), EDataReadError);
    EXPECT_NO_THROW(ds->LoadRecord(0));
}

TEST_F(DbTest, ReadOnlyChangesNothing)
{
    {
        auto ds = source();
        ds->Open();
        ds->AppendBlank();
    }
    const QByteArray before = readAll(dir + "t.cds");
    auto ds = source();
    ds->SetReadOnly(true);
    ds->Open();
    EXPECT_EQ(ds->AppendBlank(), 0);
    // The sevens differ from the blank record on disk, so a write that slipped through would show
    // in the byte comparison.
    std::vector<uint8_t> image(105, 7);
    image[0] = 0;
    ds->WriteRecord(0, image.data());
    ds->DeleteRecord(0);
    ds->DeleteRecords({0});
    ds->Flush();
    ds->Close();
    EXPECT_EQ(readAll(dir + "t.cds"), before);
}

TEST_F(DbTest, SecondWriterFallsBackToReadOnlyForOneOpening)
{
    auto first = source();
    first->Open();
    first->AppendBlank();
    // The second opening takes the record count from the disk, so the appended record has to be
    // flushed to be seen there.
    first->Flush();
    auto second = source();
    // With no wait the second opening falls back to reading at once while the first holds the
    // table.
    second->SetLockWait(0);
    second->Open();
    EXPECT_TRUE(second->ReadOnly());
    EXPECT_TRUE(second->ReadOnlyFallback());
    EXPECT_EQ(second->RecordCount(), 1u);
    EXPECT_EQ(second->AppendBlank(), 0);
    second->Close();
    // The fallback ends with the closing, so the next Open tries for write access again and gets
    // it once the first writer is gone.
    EXPECT_FALSE(second->ReadOnly());
    first->Close();
    second->Open();
    EXPECT_FALSE(second->ReadOnly());
}

TEST_F(DbTest, TableNameChangeReopensOnlyWhenTheTextDiffers)
{
    auto ds = source(QStringLiteral("A.cds"));
    ds->Open();
    ds->AppendBlank(); // not flushed: a reopen writes the header
    ds->SetTableName(QStringLiteral("A.cds"));
    // The count on disk is still 0, which proves that setting the same name did not close the
    // table. The differently cased name below does, and the count becomes 1.
    EXPECT_EQ(word(readAll(dir + "A.cds"), 4), 0u);
    ds->SetTableName(QStringLiteral("a.cds"));
    EXPECT_TRUE(ds->Active());
    EXPECT_EQ(word(readAll(dir + "A.cds"), 4), 1u);
    EXPECT_TRUE(QFileInfo::exists(dir + "a.cds"));
}

TEST_F(DbTest, KilledWriterLeavesATableThatOpens)
{
    // A separate process is needed because SIGKILL ends it without destructors or a closing flush,
    // as a real crash would.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto ds = source();
        ds->Open();
        for (int i = 0; i < 10; ++i) {
            ds->AppendBlank();
            ds->StoredFields()[0]->SetValue(int32_t(i + 1));
            ds->Flush();
        }
        for (int i = 0; i < 3; ++i)
            ds->AppendBlank(); // after the last flush: may be lost
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    // Waiting first makes sure the child is gone, along with its hold on the table, before the
    // parent opens it.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    auto ds = source();
    ASSERT_NO_THROW(ds->Open());
    // The header of the last flush counts 10 records, so the three later appends do not appear.
    // The next append takes number 10, the first slot after the counted ones.
    ASSERT_EQ(ds->RecordMap().Count(), 10);
    for (int i = 0; i < 10; ++i) {
        ds->LoadRecord(i);
        EXPECT_EQ(ds->StoredFields()[0]->Value().ToUtf8().toInt(), i + 1);
    }
    ds->AppendBlank(); // overwrites the lost slots
    EXPECT_EQ(ds->RecordMap().At(10).RecNo, 10u);
}
