// The filter language: parsing and the evaluation of records.

#include "DbTestSupport.h"
#include "db/TFilterQuery.h"
#include "kernel/OleDate.h"

TEST(FilterParse, PiecesOperatorsAndBadValues)
{
    TTableFields fields;
    RecordSchema::Define(fields);
    struct Case {
        const char* text;
        int conditions;
        int errors;
        TFilterOp firstOp;
        const char* firstValue;
    };
    // A piece with an unknown field or no operator is dropped without an error, while a value the
    // field cannot take is dropped with one. Spaces vanish even inside a value, so "Call back"
    // becomes "Callback". "Chanel=>2" splits at "=" and leaves ">2", which is no integer. Where no
    // condition is expected, the operator and value of the row are not checked.
    const Case cases[] = {
        {"Chanel=3", 1, 0, foEqual, "3"},
        {" chanel = 3 ", 1, 0, foEqual, "3"},
        {"Chanel=3;Bogus=1", 1, 0, foEqual, "3"},
        {"Chanel", 0, 0, foEqual, ""},
        {";", 0, 0, foEqual, ""},
        {"Chanel=x", 0, 1, foEqual, ""},
        {"Chanel=", 0, 1, foEqual, ""},
        {"Chanel>=2", 1, 0, foGreaterEqual, "2"},
        {"Chanel<=2", 1, 0, foLessEqual, "2"},
        {"Chanel<>2", 1, 0, foNotEqual, "2"},
        {"Chanel>2", 1, 0, foGreater, "2"},
        {"Chanel<2", 1, 0, foLess, "2"},
        {"Chanel=>2", 0, 1, foEqual, ""},
        {"StartTime>=37987.5; StartTime<=37987.75", 2, 0, foGreaterEqual, "37987.5"},
        {"StartTime=37987,5", 0, 1, foEqual, ""},
        {"Comment=Call back", 1, 0, foEqual, "Callback"},
        {"Comment=a<b", 1, 0, foEqual, "a<b"}, // "=" is searched before "<"
        {"Chanel=1;", 1, 0, foEqual, "1"},
    };
    for (const Case& c : cases) {
        QStringList errors;
        const auto q = TFilterQuery::Parse(QString::fromUtf8(c.text), fields, &errors);
        ASSERT_EQ(int(q.size()), c.conditions) << c.text;
        EXPECT_EQ(errors.size(), c.errors) << c.text;
        if (!q.empty()) {
            EXPECT_EQ(q[0].Op, c.firstOp) << c.text;
            EXPECT_EQ(q[0].Value.ToUtf8(), QByteArray(c.firstValue)) << c.text;
        }
    }
    QStringList errors;
    TFilterQuery::Parse(QStringLiteral("Chanel=x"), fields, &errors);
    EXPECT_EQ(errors.value(0), QStringLiteral("Invalid filter: \"Chanel=x\""));
}

TEST_F(DbTest, FilterSelectsRecords)
{
    auto ds = source();
    ds->Open();
    TPVXTable writer;
    writer.SetDataSource(ds.get());
    writer.SetActive(true);
    const double day = 37987;
    // Five rows lie on that day, one on the next and one on the day before, so filters by date and
    // by time of day select different rows.
    const std::vector<std::pair<int, double>> rows = {
        {3, day + 0.25}, {1, day + 0.5},     {3, day + 0.6},     {3, day + 0.75},
        {2, day + 0.8},  {3, day + 1 + 0.5}, {1, day - 1 + 0.9},
    };
    appendRows(writer, rows);
    writer.First();
    writer.SetFieldValue(QStringLiteral("Comment"), QStringLiteral("Callback"));
    writer.Post();

    TPVXTable view;
    view.SetDataSource(ds.get());
    view.SetActive(true);
    view.SetFiltered(true);
    struct Case {
        const char* text;
        int count;
    };
    // "StartTime=37987" takes the five rows from 0.25 to 0.8 of that day. A value below 1 is
    // compared with the time of day: 0.75 takes 0.75, 0.8 and the 0.9 of the day before.
    const Case cases[] = {
        {"Chanel=3", 4},
        {"chanel = 3", 4},
        {"Chanel=3;Bogus=1", 4},
        {"Chanel", 7},
        {";", 7},
        {"Chanel>=2", 5},
        {"Chanel<>3", 3},
        {"StartTime=37987", 5}, // the whole day
        {"StartTime>=0.75", 3}, // from 18:00 on, any day
        {"StartTime>=37987.5; StartTime<=37987.75", 3}, // that day, 12:00 to 18:00
        {"StartTime<37987", 1},
        {"Comment=Call back", 1},
        {"Comment>Ca", 1},
        {"Comment=callback", 0}, // letter case counts in values
    };
    for (const Case& c : cases) {
        view.SetFilterText(QString::fromUtf8(c.text));
        EXPECT_EQ(view.RecordCount(), c.count) << c.text;
    }

    // The handler is asked too and sees the candidate in the cursor's fields.
    view.SetFilterText(QStringLiteral("Chanel=3"));
    // A row must pass both the text and this handler. Of the four channel 3 rows, those at 0.25
    // and 0.6 start before 37987.7, giving 2; the handler alone would accept 4.
    view.OnFilterRecord = [](TPVXTable* t, bool& accept) {
        accept = t->FieldValue(QStringLiteral("StartTime")).ToUtf8().toDouble() < 37987.7;
    };
    // Filtering is already on; the call is repeated so that the records are asked again with the
    // handler in place.
    view.SetFiltered(true);
    EXPECT_EQ(view.RecordCount(), 2);
    view.SetFiltered(false);
    EXPECT_EQ(view.RecordCount(), 7);
}

TEST_F(DbTest, FilterErrorsReachTheHandlerAndFilterNothing)
{
    auto ds = source();
    ds->Open();
    ds->AppendBlank();
    TPVXTable view;
    view.SetDataSource(ds.get());
    view.SetActive(true);
    QStringList shown;
    view.OnFilterError = [&](const QString& m) { shown << m; };
    view.SetFilterText(QStringLiteral("Chanel=x"));
    EXPECT_TRUE(shown.isEmpty()); // not filtered: nothing parsed
    view.SetFiltered(true);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Invalid filter: \"Chanel=x\"")});
    // The bad piece leaves no condition, so the blank record stays visible; a filter that matched
    // nothing would give 0.
    EXPECT_EQ(view.RecordCount(), 1);
}
