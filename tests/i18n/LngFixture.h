#pragma once
// Language files written by the tests, and a clean language state for every test.

#include "i18n/LangState.h"
#include "kernel/Journal.h"

#include <QDir>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class LngFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        LangState::Reset();
        SetJournalFolder(tmp_.path() + QStringLiteral("/SJ"));
    }
    void TearDown() override
    {
        LangState::Reset();
        SetJournalFolder(QString());
    }

    // Everything the journal received during the test.
    QString JournalText() const
    {
        QString text;
        const QDir dir(tmp_.path() + QStringLiteral("/SJ"));
        for (const QString& name : dir.entryList(QDir::Files)) {
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(f.readAll());
        }
        return text;
    }

    // Writes a language file into the test folder and returns its full name.
    QString WriteLng(const QString& name, const QByteArray& bytes)
    {
        const QString path = tmp_.path() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }

    QTemporaryDir tmp_;
};
