/*
 * Keeps configuration tests apart from the user's real settings and from each other. SetUp points
 * the environment, the ini folder and the journal into a temporary tree and then empties the
 * process-wide record and run folders; TearDown puts the environment back and empties them again.
 * A derived SetUp has to call this one first, because home_ and configHome_ are empty until then.
 */
#pragma once
// A private application home and configuration home per test, and a clean configuration store.

#include "config/Cfg.h"
#include "config/ConfigQuestions.h"
#include "config/ConfigStore.h"
#include "config/TRegFile.h"
#include "config/TRegMaster.h"
#include "kernel/Journal.h"
#include "kernel/TZnIniFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

class ConfigFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        home_ = tmp_.path() + QStringLiteral("/home/");
        configHome_ = tmp_.path() + QStringLiteral("/xdg/");
        QDir().mkpath(home_);
        QDir().mkpath(configHome_ + QStringLiteral("Pavex"));
        saveEnv("SORVA_HOME", home_);
        saveEnv("XDG_CONFIG_HOME", configHome_);
        ResetConfigStore();
        SetIniDir(home_);
        SetJournalFolder(home_ + QStringLiteral("SJ/"));
        TZnIniFile::DropCache();
        Cfg = TCfg();
        SetRunFolders({});
    }

    void TearDown() override
    {
        SetConfigQuestions(nullptr);
        ResetConfigStore();
        SetJournalFolder(QString());
        // Entries are restored in the order they were saved. Save a name once per test: a second
        // entry would hold the test's own value and be the one left in place.
        for (auto& [name, value] : savedEnv_) {
            if (value.isNull())
                qunsetenv(name.constData());
            else
                qputenv(name.constData(), value);
        }
        Cfg = TCfg();
        SetRunFolders({});
    }

    void saveEnv(const char* name, const QString& value)
    {
        // A null array records that the variable was not set, so TearDown removes it instead of
        // leaving it empty.
        savedEnv_.push_back({QByteArray(name), qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray()});
        qputenv(name, value.toUtf8());
    }

    static void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        // Makes the next TZnIniFile read see the new bytes.
        TZnIniFile::DropCache();
    }

    static QByteArray readFile(const QString& name)
    {
        QFile f(name);
        // A file that can't be opened reads as empty, the same as an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString registryFile() const { return configHome_ + QStringLiteral("Pavex/Sorvane-VX.reg"); }
    QString appKey() const { return QStringLiteral("Software\\Pavex\\<Sorvane-VX>"); }

    // The journal text written so far today (all day files of the folder).
    QByteArray journal() const
    {
        QByteArray all;
        const QDir dir(home_ + QStringLiteral("SJ/"));
        for (const QString& f : dir.entryList(QDir::Files))
            all += readFile(dir.filePath(f));
        return all;
    }

    // Deletes the tree when the fixture is destroyed, after TearDown.
    QTemporaryDir tmp_;
    QString home_;
    QString configHome_;
    std::vector<std::pair<QByteArray, QByteArray>> savedEnv_;
};
