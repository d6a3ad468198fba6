#pragma once
// A recorder run as a process in a temporary application home of its own, with the command-line tool beside it:
// the fixture of the tests that start, signal and inspect a real recorder.

#include "capture/RecordedList.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <utility>
#include <vector>

class TRecorderProcessTest : public ::testing::Test {
protected:
    static inline const QString Recorder = QStringLiteral(SORVA_BIN_DIR "/Sorva_VX");
    static inline const QString Tool = QStringLiteral(SORVA_BIN_DIR "/sorvactl");
    static constexpr int WaitMs = 60000;

    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        home_ = tmp_.path() + QStringLiteral("/home/");
        for (const char* d : {"/home", "/xdg", "/run", "/data"})
            QDir().mkpath(tmp_.path() + QLatin1String(d));
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert(QStringLiteral("SORVA_HOME"), home_);
        env_.insert(QStringLiteral("XDG_CONFIG_HOME"), tmp_.path() + QStringLiteral("/xdg"));
        env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmp_.path() + QStringLiteral("/run"));
        env_.insert(QStringLiteral("XDG_DATA_HOME"), tmp_.path() + QStringLiteral("/data"));
        env_.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }

    void TearDown() override
    {
        if (p_ && p_->state() != QProcess::NotRunning) {
            p_->kill();
            p_->waitForFinished(WaitMs);
        }
    }

    // Starts a headless recorder and waits until it says it runs; out gets what it wrote until then.
    bool StartRecorder(QByteArray* out)
    {
        p_ = std::make_unique<QProcess>();
        p_->setProcessEnvironment(env_);
        p_->start(Recorder, {QStringLiteral("--headless")});
        out->clear();
        while (!out->contains("running") && p_->waitForReadyRead(WaitMs))
            *out += p_->readAllStandardOutput();
        if (!out->contains("running"))
            *out += p_->readAllStandardError();
        return out->contains("running");
    }

    // Sends the signal and waits for the end: the exit code, -sig when the signal ended it, -1 when it did not end.
    int Stop(int sig)
    {
        ::kill(pid_t(p_->processId()), sig);
        if (!p_->waitForFinished(WaitMs))
            return -1;
        return p_->exitStatus() == QProcess::NormalExit ? p_->exitCode() : -sig;
    }

    int Tool_(const QStringList& args, QByteArray* out = nullptr, QByteArray* err = nullptr)
    {
        QProcess t;
        t.setProcessEnvironment(env_);
        t.start(Tool, args);
        if (!t.waitForFinished(WaitMs))
            return -1;
        if (out)
            *out = t.readAllStandardOutput();
        if (err)
            *err = t.readAllStandardError();
        return t.exitCode();
    }

    // The day tables (*.cds) of a database folder that ends with '/'.
    static QStringList DayTables(const QString& folder)
    {
        QStringList tables;
        for (const QString& f : QDir(folder).entryList({QStringLiteral("*.cds")}, QDir::Files))
            tables << folder + f;
        return tables;
    }

    // Every row of a table as "sorvactl db list --format json" gives it; empty when the table cannot be listed.
    QJsonArray ListRows(const QString& table)
    {
        QByteArray out;
        if (Tool_({QStringLiteral("db"), QStringLiteral("list"), table, QStringLiteral("--format"),
                   QStringLiteral("json")},
                  &out)
            != 0)
            return {};
        return QJsonDocument::fromJson(out).array();
    }

    // No pack list of channels 1..channels holds a record that waits for the packer (a missing list waits for
    // nothing).
    bool ListsDrained(int channels)
    {
        for (int ch = 1; ch <= channels; ++ch) {
            const QString list = home_ + QStringLiteral("buf/VAS%1.PAR").arg(ch, 2, 10, QLatin1Char('0'));
            RecordedList::TListContent content;
            if (QFile::exists(list) && (!RecordedList::Read(list, content) || content.recorded != content.packed))
                return false;
        }
        return true;
    }

    // Writes a configuration of channels 1..channels, each automatic with lossless packing and calls of at
    // least 1 s, every card slot playing the sound file as fast as it can (looping when asked). cfgLines go
    // into the [Cfg] section; each of perChannel (a section and a value) gets the value for every channel.
    void WriteFastCardConfig(int channels, const QString& sound, bool loop, const QByteArray& cfgLines = {},
                             const std::vector<std::pair<QByteArray, QByteArray>>& perChannel = {})
    {
        QByteArray cfg = "[<Sorvane>\\Cfg]\nnChnl=" + QByteArray::number(channels) + "\n" + cfgLines;
        std::vector<std::pair<QByteArray, QByteArray>> sections = {
            {"Cfg.recMinLen", "1"}, {"Cfg.Pack_Meth", "0"}, {"Cfg.VX.RecState", "1"}};
        sections.insert(sections.end(), perChannel.begin(), perChannel.end());
        for (const auto& [section, value] : sections) {
            cfg += "[" + section + "]\n";
            for (int ch = 1; ch <= channels; ++ch)
                cfg += QByteArray::number(ch) + "=" + value + "\n";
        }
        cfg += "[Cfg.VX]\n";
        for (int slot = 0; slot < channels / 2; ++slot) {
            const QByteArray k = QByteArray::number(slot);
            cfg += "DevFile" + k + "=" + QFile::encodeName(sound) + "\nDevFileSpeed" + k + "=0\nDevFileLoop" + k + "="
                + (loop ? "1" : "0") + "\n";
        }
        QFile f(home_ + QStringLiteral("Sorva_VX.CFQ"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(cfg);
    }

    // Every journal file of the home, in one.
    QByteArray Journal()
    {
        QByteArray all;
        const QDir dir(home_ + QStringLiteral("SJ"));
        for (const QString& f : dir.entryList({QStringLiteral("*.jrn")}, QDir::Files)) {
            QFile file(dir.filePath(f));
            if (file.open(QIODevice::ReadOnly))
                all += file.readAll();
        }
        return all;
    }

    QTemporaryDir tmp_;
    QString home_;
    QProcessEnvironment env_;
    std::unique_ptr<QProcess> p_;
};
