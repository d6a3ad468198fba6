#pragma once
// Shared set-up of the export tests: a private application home whose channels have packed rings, calls of
// speech-like sound packed into them with a given method, and a day table whose rows point at those calls.

#include "PackTestUtil.h"
#include "config/Cfg.h"
#include "db/DbHandshake.h"
#include "db/RecordSchema.h"
#include "db/TPVXDataSource.h"
#include "db/TPVXTable.h"
#include "pack/RecordExport.h"
#include "kernel/Journal.h"
#include "kernel/OleDate.h"
#include "kernel/TZnIniFile.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class ExportTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString root;
    static constexpr qint64 RingRecords = 4096; // 4 MiB per channel

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path() + QLatin1Char('/');
        qputenv("SORVA_HOME", root.toUtf8());
        SetJournalFolder(root + QStringLiteral("SJ/"));
        TZnIniFile::DropCache();
        DbHandshake::SetLockFilePath(root + QStringLiteral("handshake.lock"));
        Cfg = TCfg();
        SetRunFolders({});
        EditRunFolders([&](TRunFolders& f) { f.channels = 4; });
        EditRunFolders([&](TRunFolders& f) { f.dbDir = root + QStringLiteral("db/"); });
        Cfg.WavDir = root + QStringLiteral("Wav/");
        Cfg.Tmp_Dir = root + QStringLiteral("Tmp/");
        Cfg.TmpPlay_Dir = root + QStringLiteral("Tmp/Play/");
        for (int c = 1; c <= MaxChannels; ++c) {
            EditRunFolders([&](TRunFolders& f) {
                f.rings[size_t(c)] = root + QStringLiteral("buf/%1.pkc").arg(c, 2, 10, QLatin1Char('0'));
            });
            EditRunFolders([&](TRunFolders& f) { f.ringRecords[size_t(c)] = qint32(RingRecords); });
        }
        QDir().mkpath(root + QStringLiteral("buf"));
        QDir().mkpath(RunFolders()->dbDir);
    }

    // A configuration file's text naming the database folder and the rings of channels 1 to 4 of this home, as a
    // reader of them (sorvactl, the web service) takes it.
    QByteArray ReaderConfig() const
    {
        QByteArray cfg =
            "[<Sorvane>\\Cfg]\nnChnl=4\nDB_Dir=" + QFile::encodeName(RunFolders()->dbDir) + "\n[Cfg.smpCBPath]\n";
        for (int c = 1; c <= 4; ++c)
            cfg += QByteArray::number(c) + "=" + QFile::encodeName(RunFolders()->rings[size_t(c)]) + "\n";
        cfg += "[Cfg.smpCBRecs]\n";
        for (int c = 1; c <= 4; ++c)
            cfg += QByteArray::number(c) + "=" + QByteArray::number(RingRecords) + "\n";
        return cfg;
    }

    // Packs samples into the channel's ring at the record position startPos with the method; returns the
    // recording's length in ring records (0 on failure).
    qint64 PackCall(int channel, const QByteArray& samples, int method, qint64 startPos)
    {
        return PackRecording(samples, root + QStringLiteral("call.raw"), RunFolders()->rings[size_t(channel)],
                             RingRecords, startPos * 1024, method);
    }

    // Overwrites bytes of the first packed block of a channel's ring (after its header and container start).
    void DamageFirstBlock(int channel, qsizetype bytes, char value)
    {
        QFile ring(RunFolders()->rings[size_t(channel)]);
        ASSERT_TRUE(ring.open(QIODevice::ReadWrite));
        ring.seek(24 + 8);
        ring.write(QByteArray(bytes, value));
    }

    struct Call {
        int channel = 1;
        QDateTime start;
        qint64 startPos = 0;
        qint64 lenPos = 0;
        QString telNo = {};
        QString comment = {};
    };

    // A day table "12.14.26.cds" with one row per call, in order (record numbers 0, 1, ...).
    QString MakeTable(const std::vector<Call>& calls)
    {
        TPVXDataSource ds;
        ds.SetDatabaseName(RunFolders()->dbDir);
        ds.SetTableName(QStringLiteral("12.14.26.cds"));
        RecordSchema::Define(ds.DefFields());
        ds.Open();
        TPVXTable t;
        t.SetDataSource(&ds);
        t.SetActive(true);
        for (const Call& c : calls) {
            t.Append();
            t.SetFieldValue(QStringLiteral("Chanel"), int32_t(c.channel));
            t.SetFieldValue(QStringLiteral("StartTime"), ToOleDate(c.start));
            t.SetFieldValue(QStringLiteral("LenTime"), 1.0 / 86400);
            t.SetFieldValue(QStringLiteral("StartPos"), int32_t(c.startPos));
            t.SetFieldValue(QStringLiteral("LenPos"), int32_t(c.lenPos));
            t.SetFieldValue(QStringLiteral("TelNo"), c.telNo);
            t.SetFieldValue(QStringLiteral("Comment"), c.comment);
            t.Post();
        }
        t.SetActive(false);
        ds.Flush();
        ds.Close();
        return RunFolders()->dbDir + QStringLiteral("12.14.26.cds");
    }

    // Samples of a sound file as an outside program counts them ("soxi -s"); -1 when it cannot read it.
    static qint64 SoxSamples(const QString& file)
    {
        QProcess p;
        p.start(QStringLiteral("soxi"), {QStringLiteral("-s"), file});
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return -1;
        bool ok = false;
        const qint64 n = p.readAllStandardOutput().trimmed().toLongLong(&ok);
        return ok ? n : -1;
    }

    // Samples mpg123 decodes from an MPEG file (mono 16-bit output to a raw file); -1 when it cannot.
    qint64 Mpg123Samples(const QString& file)
    {
        const QString raw = root + QStringLiteral("decoded.raw");
        QProcess p;
        p.start(QStringLiteral("mpg123"), {QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("-s"), file});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return -1;
        return p.readAllStandardOutput().size() / 2;
    }

    // The files a folder holds, hidden ones included.
    static QStringList FilesIn(const QString& folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
};
