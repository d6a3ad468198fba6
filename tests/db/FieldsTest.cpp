// Field values: conversion on write, write-back, display texts and the defaults of new fields.

#include "DbTestSupport.h"
#include "db/DateTimeFormat.h"
#include "db/DbErrors.h"
#include "kernel/OleDate.h"

#include <QLocale>

namespace {

// Counts the writes that reach the data source.
struct WriteCounter {
    int posts = 0;
    void attach(TPVXDataSource& ds)
    {
        // The handler keeps a pointer to this counter, so the counter must stay in place while
        // records are being posted.
        ds.BeforePost = [this](TPVXDataSource*) { ++posts; };
    }
};

} // namespace

TEST_F(DbTest, ValueWritesConvertAndWriteBack)
{
    auto ds = source();
    ds->Open();
    ds->AppendBlank();
    TTableFields& f = ds->StoredFields();
    TField* chanel = f.FieldByName(QStringLiteral("Chanel"));
    TField* start = f.FieldByName(QStringLiteral("StartTime"));
    chanel->SetValue(int32_t(5));
    start->SetValue(2.5);

    struct Case {
        const char* what;
        TField* field;
        TVariant input;
        TVariant expected;
        bool writesBack;
    };
    // The rows build on each other because they share two fields. "x12" expects 0 since the row
    // before it stored 0, and the bad date expects the 2.5 set above, so reordering rows changes
    // what a refused input must leave behind.
    const Case cases[] = {
        {"integer text", chanel, TVariant("12"), TVariant(int32_t(12)), true},
        {"empty text gives zero", chanel, TVariant(""), TVariant(int32_t(0)), true},
        {"bad integer text keeps the value and writes nothing", chanel, TVariant("x12"), TVariant(int32_t(0)), false},
        {"double into integer rounds", chanel, TVariant(7.6), TVariant(int32_t(8)), true},
        {"bad date text keeps the value but writes back", start, TVariant("not a date"), TVariant(2.5), true},
        {"number text into a date field", start, TVariant("37987.5"), TVariant(37987.5), true},
        {"empty text into a date field", start, TVariant(""), TVariant(0.0), true},
    };
    WriteCounter counter;
    // Attached after the two set-up writes, so their posts stay out of the count.
    counter.attach(*ds);
    for (const Case& c : cases) {
        const int before = counter.posts;
        c.field->SetValue(c.input);
        EXPECT_EQ(TVariant::Compare(c.field->Value(), c.expected), 0)
            << c.what << ": " << c.field->Value().ToString().toStdString();
        EXPECT_EQ(counter.posts - before, c.writesBack ? 1 : 0) << c.what;
    }
    // The write-back reached the file.
    std::vector<uint8_t> image(105);
    // Reads record 0 into a separate buffer, from which ValueIn decodes the field. The last date
    // row stored 0.0, hence the text "0".
    ds->ReadRecord(0, image.data());
    EXPECT_EQ(start->ValueIn(image.data()).ToUtf8(), QByteArray("0"));
}

TEST_F(DbTest, IntegerFieldsStoreTheLowBytes)
{
    TTableFields fields;
    fields.Add(QStringLiteral("B"), ftByte);
    fields.Add(QStringLiteral("W"), ftWord);
    fields.Add(QStringLiteral("D"), ftDWORD);
    int offset = 1;
    for (int i = 0; i < fields.Count(); ++i) {
        // Offsets start at 1, leaving byte 0 outside the fields. With sizes of 1, 2 and 4 bytes
        // the fields land at 1, 2 and 4, and offset ends at 8, the length of the image.
        fields[i]->Offset = offset;
        offset += int(fields[i]->FieldSize);
    }
    std::vector<uint8_t> image(size_t(offset), 0);
    fields.Bind(image.data(), uint32_t(image.size()));
    // A plain buffer stands behind these fields and no data source, so automatic write-back is
    // turned off before values are set.
    fields.AutoWrite = false;
    struct Case {
        int field;
        TVariant input;
        const char* expected;
    };
    // A value too wide for its field loses its high bytes: 300 - 256 = 44 and 70000 - 65536 =
    // 4464. The unsigned field reads -1 back as 4294967295.
    const Case cases[] = {
        {0, TVariant(int32_t(300)), "44"},
        {1, TVariant(int32_t(70000)), "4464"},
        {2, TVariant("4000000000"), "4000000000"},
        {2, TVariant(int32_t(-1)), "4294967295"},
    };
    for (const Case& c : cases) {
        fields[c.field]->SetValue(c.input);
        EXPECT_EQ(fields[c.field]->Value().ToUtf8(), QByteArray(c.expected)) << c.expected;
    }
}

// Converts answers without storing, so the fields need no buffer here. It is stricter than
// SetValue: a byte field stores 300 as 44, yet Converts refuses 256 for it.
TEST_F(DbTest, ConvertsTellsWhatSetValueWouldStoreAsItStands)
{
    TTableFields fields;
    for (const auto& [name, type] : {std::pair{"B", ftByte},
                                     {"W", ftWord},
                                     {"D", ftDWORD},
                                     {"I", ftInteger},
                                     {"F", ftDouble},
                                     {"S", ftString},
                                     {"DT", ftTimeDate},
                                     {"T", ftTime},
                                     {"Da", ftDate}})
        fields.Add(QLatin1String(name), type, type == ftString ? 4 : 0);
    struct Case {
        const char* field;
        TVariant value;
        bool converts;
    };
    // Limits are tested from both sides. Text is measured in UTF-8 bytes: two two-byte letters
    // fill the 4 bytes, and a further "a" makes 5. The date 2958466 is the day after 9999-12-31
    // and is refused. A time must lie in 0 <= t < 1, so 0.0 passes and 1.0 does not.
    const Case cases[] = {
        {"B", TVariant("255"), true},
        {"B", TVariant("256"), false},
        {"B", TVariant("-1"), false},
        {"W", TVariant(int32_t(65535)), true},
        {"W", TVariant(int32_t(65536)), false},
        {"D", TVariant("4294967295"), true},
        {"D", TVariant("4294967296"), false},
        {"I", TVariant("-2147483648"), true},
        {"I", TVariant("2147483648"), false},
        {"I", TVariant("x"), false},
        {"I", TVariant(""), true},
        {"F", TVariant("1e300"), true},
        {"F", TVariant("nan"), false},
        {"S", TVariant("abcd"), true},
        {"S", TVariant("abcde"), false},
        {"S", TVariant("\xc3\xa4\xc3\xa4"), true},
        {"S", TVariant("a\xc3\xa4\xc3\xa4"), false},
        {"DT", TVariant("2004-01-01 12:00:00"), true},
        {"DT", TVariant(1e308), false},
        {"DT", TVariant("-1e9"), false},
        {"DT", TVariant(-657434.0), true},
        {"DT", TVariant(2958466.0), false},
        {"DT", TVariant("someday"), false},
        {"Da", TVariant("9999-12-31"), true},
        {"Da", TVariant(3e6), false},
        {"T", TVariant("23:59:59"), true},
        {"T", TVariant(0.0), true},
        {"T", TVariant(-0.5), false},
        {"T", TVariant("1e300"), false},
        {"T", TVariant(1.0), false},
    };
    for (const Case& c : cases) {
        QString why;
        EXPECT_EQ(fields.FieldByName(QLatin1String(c.field))->Converts(c.value, &why), c.converts)
            << c.field << " = " << c.value.ToUtf8().constData();
        // The reason must be filled exactly when the value is refused.
        EXPECT_EQ(why.isEmpty(), c.converts) << c.field << ": " << why.toStdString();
    }
}

TEST_F(DbTest, TextFieldsFillOrCutWithoutTerminator)
{
    auto ds = source();
    ds->Open();
    ds->AppendBlank();
    TField* comment = ds->StoredFields().FieldByName(QStringLiteral("comment"));
    ASSERT_TRUE(comment);
    const QString long45 = QString(45, QLatin1Char('x'));
    comment->SetValue(long45);
    EXPECT_EQ(comment->Value().ToString(), QString(40, QLatin1Char('x')));
    // Comment takes bytes 21 to 60 of the record. A non-zero last byte shows that a full text uses
    // the whole field, with no terminating zero.
    EXPECT_NE(ds->RecordBuffer()[21 + 39], 0);
    EXPECT_EQ(ds->RecordBuffer()[61], 0); // StartPos untouched

    // Writing null is ignored: the earlier text stays and is not cleared.
    comment->SetValue(TVariant::MakeNull());
    EXPECT_EQ(comment->Value().ToString(), QString(40, QLatin1Char('x')));

    comment->SetValue(QStringLiteral("short"));
    EXPECT_EQ(comment->Value().ToString(), QStringLiteral("short"));
    // A shorter text must also wipe the tail, or the last x of the earlier 40 would still stand
    // here.
    EXPECT_EQ(ds->RecordBuffer()[21 + 39], 0);

    // A cut never splits a character: 39 ASCII letters and a two-byte letter leave 39 bytes.
    comment->SetValue(QString(39, QLatin1Char('a')) + QChar(0x0436));
    EXPECT_EQ(comment->Value().ToString(), QString(39, QLatin1Char('a')));
}

TEST_F(DbTest, ReadsAndConversionsThatFail)
{
    auto ds = source();
    ds->Open();
    ds->AppendBlank();
    TField* comment = ds->StoredFields().FieldByName(QStringLiteral("Comment"));
    try {
        comment->AsFloat();
        FAIL();
    } catch (const EConvertTypeError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Conversion error"));
    }
    TTableFields copy;
    // The copied fields keep their tie to the source they were assigned from, so reading one after
    // Close throws instead of returning old bytes.
    copy.Assign(ds->StoredFields());
    ds->Close();
    try {
        copy[0]->Value();
        FAIL();
    } catch (const EDataReadError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Can't data read. Data source is not active."));
    }
}

TEST_F(DbTest, NewFieldDefaultsAndTypeDependentValues)
{
    TTableFields fields;
    for (int i = 0; i < 4; ++i)
        fields.Add();
    EXPECT_EQ(fields[3]->FieldName, QStringLiteral("Field4"));
    EXPECT_EQ(fields[3]->FieldType(), ftWord);
    EXPECT_EQ(fields[3]->FieldSize, 2u);
    fields[3]->FieldName.clear();
    EXPECT_EQ(fields[3]->DisplayName(), QStringLiteral("TField"));

    struct Case {
        TFieldTypes type;
        uint32_t size;
        QChar accepted;
        QChar refused;
    };
    // The characters sit on the borders between types: "e" belongs to a double's exponent but is
    // refused for an integer.
    const Case cases[] = {
        {ftByte, 1, QLatin1Char('7'), QLatin1Char('-')},   {ftInteger, 4, QLatin1Char('-'), QLatin1Char('e')},
        {ftDouble, 8, QLatin1Char('e'), QLatin1Char(':')}, {ftTime, 8, QLatin1Char(':'), QLatin1Char('/')},
        {ftDate, 8, QLatin1Char('/'), QLatin1Char('x')},
    };
    for (const Case& c : cases) {
        fields[0]->SetFieldType(c.type);
        EXPECT_EQ(fields[0]->FieldSize, c.size) << int(c.type);
        EXPECT_TRUE(fields[0]->IsValidChar(c.accepted)) << int(c.type);
        EXPECT_FALSE(fields[0]->IsValidChar(c.refused)) << int(c.type);
    }
    fields[0]->SetFieldType(ftString);
    fields[0]->FieldSize = 12;
    // Setting the type a field already has must not reset its size, or the 12 would be lost.
    fields[0]->SetFieldType(ftString);
    EXPECT_EQ(fields[0]->FieldSize, 12u);
    EXPECT_TRUE(fields[0]->IsValidChar(QChar(0x0436)));
}

TEST_F(DbTest, DisplayTexts)
{
    auto ds = source();
    ds->Open();
    ds->AppendBlank();
    TTableFields& f = ds->StoredFields();
    f[0]->SetValue(int32_t(-3));
    const double when = ToOleDate(QDate(2004, 1, 2), QTime(13, 5, 9));
    f[1]->SetValue(when);
    // Between day and year "mm" is the month, and "nn" gives the minutes. In the two formats
    // below, the "mm" after the hour gives minutes instead.
    f[1]->DisplayFormat = QStringLiteral("dd.mm.yyyy hh:nn:ss");
    f[2]->SetValue(90.0 / 86400.0);
    f[2]->DisplayFormat = QStringLiteral("h:mm:ss");
    EXPECT_EQ(f[0]->DisplayText(), QStringLiteral("-3"));
    EXPECT_EQ(f[1]->DisplayText(), QStringLiteral("02.01.2004 13:05:09"));
    EXPECT_EQ(f[2]->DisplayText(), QStringLiteral("0:01:30"));
    f[1]->DisplayFormat = QStringLiteral("yy-m-d \"at\" hh:mm");
    EXPECT_EQ(f[1]->DisplayText(), QStringLiteral("04-1-2 at 13:05"));

    double parsed = 0;
    ASSERT_TRUE(DateTimeFormat::Parse(QStringLiteral("2004-01-02 13:05:09"), ftTimeDate, parsed));
    // The tolerance is in days: 1e-9 is about 0.09 milliseconds. Near 38000 neighbouring doubles
    // lie about 7e-12 apart, so the 1e-12 used for the bare time below would be too tight for a
    // full date.
    EXPECT_NEAR(parsed, when, 1e-9);
    ASSERT_TRUE(DateTimeFormat::Parse(QStringLiteral("00:01:30"), ftTime, parsed));
    EXPECT_NEAR(parsed, 90.0 / 86400.0, 1e-12);
    EXPECT_FALSE(DateTimeFormat::Parse(QStringLiteral("soon"), ftDate, parsed));
}
