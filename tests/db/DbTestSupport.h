#pragma once
// Shared set-up of the record database tests: a private folder and a recordings data source in it.

#include "db/DbHandshake.h"
#include "db/RecordSchema.h"
#include "db/TPVXDataSource.h"
#include "db/TPVXTable.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class DbTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString dir;

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        dir = tmp.path() + QLatin1Char('/');
        DbHandshake::SetLockFilePath(dir + QStringLiteral("handshake.lock"));
    }

    // A recordings data source on dir + name (not yet open).
    std::unique_ptr<TPVXDataSource> source(const QString& name = QStringLiteral("t.cds"))
    {
        auto ds = std::make_unique<TPVXDataSource>();
        ds->SetDatabaseName(dir);
        ds->SetTableName(name);
        RecordSchema::Define(ds->DefFields());
        return ds;
    }

    static QByteArray readAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeAll(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static uint32_t word(const QByteArray& b, int at)
    {
        const auto* p = reinterpret_cast<const uint8_t*>(b.constData()) + at;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    static void setWord(QByteArray& b, int at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char(v >> (8 * i));
    }

    // Appends rows (channel, start time) through a cursor and posts each.
    static void appendRows(TPVXTable& t, const std::vector<std::pair<int, double>>& rows)
    {
        for (const auto& [chanel, start] : rows) {
            t.Append();
            t.SetFieldValue(QStringLiteral("Chanel"), int32_t(chanel));
            t.SetFieldValue(QStringLiteral("StartTime"), start);
            t.Post();
        }
    }
};

// A recordings table opened for writing, with a cursor on it that appends and edits.
class OpenTableTest : public DbTest {
protected:
    std::unique_ptr<TPVXDataSource> ds;
    TPVXTable writer;

    void SetUp() override
    {
        DbTest::SetUp();
        ds = source();
        ds->Open();
        writer.SetDataSource(ds.get());
        writer.SetActive(true);
    }
    void TearDown() override { writer.SetDataSource(nullptr); }
};
