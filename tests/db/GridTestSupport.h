#pragma once
// Shared set-up of the data grid tests: a recordings table of a few calls, a list cursor on it and the
// database window's five columns.

#include "DbTestSupport.h"
#include "db/TPVXGridModel.h"

#include <QStringList>

class GridTest : public OpenTableTest {
protected:
    // writer appends, as the packing pipeline does
    TPVXTable list; // the cursor the grid shows

    struct Call {
        int chanel;
        double start;
        const char* comment;
    };
    // 1 January 2004 is OLE day 37987; one call per row, in record order.
    static std::vector<Call> calls()
    {
        return {
            {3, 37987.25, "Callback tomorrow"}, {1, 37987.50, "order 17"},     {2, 37987.30, ""}, {1, 37987.75, "Call"},
            {4, 37987.10, "no answer"},         {2, 37987.60, "Callback at 5"}};
    }

    void SetUp() override
    {
        OpenTableTest::SetUp();
        for (const Call& c : calls())
            append(c);
        list.SetDataSource(ds.get());
        list.SetActive(true);
    }
    void TearDown() override
    {
        list.SetDataSource(nullptr);
        OpenTableTest::TearDown();
    }

    void append(const Call& c)
    {
        writer.Append();
        writer.SetFieldValue(QStringLiteral("Chanel"), int32_t(c.chanel));
        writer.SetFieldValue(QStringLiteral("StartTime"), c.start);
        writer.SetFieldValue(QStringLiteral("LenTime"), 65.0 / 86400);
        writer.SetFieldValue(QStringLiteral("Comment"), QString::fromUtf8(c.comment));
        writer.Post();
    }

    // The database window's columns; Chanel editable when asked (to see a numeric column refuse letters).
    static std::vector<TColumn> windowColumns(bool chanelEditable = false)
    {
        auto col = [](const char* name, TAlligment align, bool readOnly, int width, const char* format) {
            TColumn c;
            c.FieldName = QString::fromLatin1(name);
            c.Alligment = align;
            c.ReadOnly = readOnly;
            c.Width = width;
            c.DisplayFormat = QString::fromLatin1(format);
            return c;
        };
        return {col("StartTime", taCenter, true, 120, "dd.mm.yy  hh:mm:ss"),
                col("LenTime", taCenter, true, 52, "hh:mm:ss"), col("Chanel", taCenter, !chanelEditable, 20, ""),
                col("TelNo", taLeft, true, 54, ""), col("Comment", taLeft, false, 213, "")};
    }

    static QString cell(const TPVXGridModel& m, int row, int column) { return m.data(m.index(row, column)).toString(); }
    // The comment column (5) of every row, in row order.
    static QStringList comments(const TPVXGridModel& m)
    {
        QStringList out;
        for (int r = 0; r < m.RowCount(); ++r)
            out << cell(m, r, 5);
        return out;
    }
};
