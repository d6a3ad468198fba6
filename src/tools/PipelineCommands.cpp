// sorvactl export and status: a row of a day table out as a WAV (or MP3) file, and the state of the pack
// pipeline as a recorder in the same application home sees it.

#include "tools/ToolCommand.h"

#include "capture/RecordedList.h"
#include "capture/THandOver.h"
#include "config/Cfg.h"
#include "db/DbErrors.h"
#include "db/RecordSchema.h"
#include "db/TField.h"
#include "db/TPVXDataSource.h"
#include "pack/RecordExport.h"
#include "pack/TVXAcm.h"
#include "pack/Tfrm_SvPack.h"
#include "platform/AppPaths.h"
#include "shell/kernel/TCFile.h"
#include "shell/kernel/TZnIniFile.h"

#include <QDate>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// The settings the pipeline's files depend on, from a configuration file (the recorder's defaults for what it
// does not hold). False with the reason when a file named on the command line is not there.
bool LoadPipelineSettings(const ToolArgs& parsed, const QString& command, int* exitCode)
{
    QString configFile = parsed.values.value(QStringLiteral("--config"));
    if (parsed.values.contains(QStringLiteral("--config"))) {
        if (!QFileInfo(configFile).isFile()) {
            ToolError(QStringLiteral("%1: the configuration file \"%2\" does not exist or is not a regular file")
                          .arg(command, configFile));
            *exitCode = ToolBadData;
            return false;
        }
    } else {
        configFile = AppPaths::AppHome() + QStringLiteral("Sorva_VX.CFQ");
    }
    CfgDefaults();
    const TZnIniFile ini(configFile);
    const QString single = QLatin1String(CfgMainSection);
    QString db = ini.ReadString(single, QStringLiteral("DB_Dir"), Cfg.DB_Dir);
    if (!db.isEmpty() && !db.endsWith(QLatin1Char('/')))
        db += QLatin1Char('/');
    if (!db.isEmpty())
        Cfg.DB_Dir = db;
    Cfg.nChnl = std::clamp(ini.ReadInteger(single, QStringLiteral("nChnl"), Cfg.nChnl), 1, MaxChannels);
    for (int c = 1; c <= MaxChannels; ++c) {
        const auto i = size_t(c);
        const QString key = QString::number(c);
        Cfg.smpCBPath[i] = ini.ReadString(QStringLiteral("Cfg.smpCBPath"), key, Cfg.smpCBPath[i]);
        Cfg.smpCBRecs[i] = std::max(1, ini.ReadInteger(QStringLiteral("Cfg.smpCBRecs"), key, Cfg.smpCBRecs[i]));
    }
    return true;
}

TVariant FieldOf(TPVXDataSource& ds, const char* name)
{
    const TField* f = ds.StoredFields().FieldByName(QLatin1String(name));
    return f ? f->Value() : TVariant();
}

int runExport(const QStringList& args)
{
    const ToolArgs parsed = ParseToolArgs(args, {QStringLiteral("--config")}, {QStringLiteral("--mp3")});
    if (parsed.operands.size() != 3)
        throw ToolUsageError{QStringLiteral("export needs DAYTABLE.cds RECNO OUT.wav")};
    int code = ToolOk;
    if (!LoadPipelineSettings(parsed, QStringLiteral("export"), &code))
        return code;
    const QString table = parsed.operands[0];
    bool ok = false;
    const qint64 recNo = parsed.operands[1].toLongLong(&ok);
    if (!ok || recNo < 0)
        throw ToolUsageError{QStringLiteral("export: \"%1\" is no record number").arg(parsed.operands[1])};
    const QString out = parsed.operands[2];

    int channel = 0;
    qint64 startPos = 0, lenPos = 0;
    try {
        const QFileInfo info(table);
        if (!info.isFile()) {
            ToolError(QStringLiteral("export: no such table: %1").arg(table));
            return ToolBadData;
        }
        TPVXDataSource ds;
        ds.SetDatabaseName(info.absolutePath() + QLatin1Char('/'));
        ds.SetTableName(info.fileName());
        ds.SetReadOnly(true);
        ds.Open();
        if (recNo >= qint64(ds.RecordCount()) || ds.IsDeleted(recNo)) {
            ToolError(QStringLiteral("export: %1 has no record %2").arg(table).arg(recNo));
            return ToolBadData;
        }
        ds.LoadRecord(recNo);
        int64_t n = 0;
        FieldOf(ds, "Chanel").ToInt64(n);
        channel = int(n);
        FieldOf(ds, "StartPos").ToInt64(n);
        startPos = n;
        FieldOf(ds, "LenPos").ToInt64(n);
        lenPos = n;
        ds.Close();
    } catch (const EDbError& e) {
        ToolError(QStringLiteral("export: %1").arg(QString::fromUtf8(e.what())));
        return ToolBadData;
    }
    if (channel < 1 || channel > MaxChannels || lenPos <= 0) {
        ToolError(QStringLiteral("export: record %1 has no sound (channel %2, %3 ring records)")
                      .arg(recNo)
                      .arg(channel)
                      .arg(lenPos));
        return ToolBadData;
    }
    const QString ring = Cfg.smpCBPath[size_t(channel)];
    const qint64 records = Cfg.smpCBRecs[size_t(channel)];
    QTemporaryDir scratch;
    const bool mp3 = parsed.flags.contains(QStringLiteral("--mp3"));
    const QString wav = mp3 ? scratch.filePath(QStringLiteral("record.wav")) : out;
    const TUnpackResult r = UnpackToWav(ring, records, startPos * 1024, wav);
    if (!r.ok) {
        ToolError(QStringLiteral("export: record %1 of channel %2 does not unpack from \"%3\": %4")
                      .arg(recNo)
                      .arg(channel)
                      .arg(ring, r.error));
        return ToolBadData;
    }
    if (mp3) {
        const int rc = TVXAcm::WavToMp3(wav, out);
        if (rc < 0) {
            QFile::remove(out);
            ToolError(QStringLiteral("export: the MPEG Layer-3 conversion failed (%1)").arg(rc));
            return ToolBadData;
        }
    }
    ToolOut(QStringLiteral("%1: %2 samples of channel %3\n").arg(out).arg(r.samples).arg(channel));
    return ToolOk;
}

int runStatus(const QStringList& args)
{
    const ToolArgs parsed = ParseToolArgs(args, {QStringLiteral("--config"), QStringLiteral("--format")});
    if (!parsed.operands.isEmpty())
        throw ToolUsageError{QStringLiteral("status: unexpected argument \"%1\"").arg(parsed.operands[0])};
    const QString format = parsed.values.value(QStringLiteral("--format"), QStringLiteral("text"));
    if (format != QLatin1String("text") && format != QLatin1String("json"))
        throw ToolUsageError{QStringLiteral("status: --format is text or json")};
    int code = ToolOk;
    if (!LoadPipelineSettings(parsed, QStringLiteral("status"), &code))
        return code;
    QString configFile =
        parsed.values.value(QStringLiteral("--config"), AppPaths::AppHome() + QStringLiteral("Sorva_VX.CFQ"));
    const bool packingOn = TZnIniFile(configFile).ReadBool(QStringLiteral("Cfg.Pack"), QStringLiteral("Start"), true);

    const TZnIniFile state(Tfrm_SvPack::StateFileName(), TZnIniFile::Kind::Generated);
    QJsonArray channels;
    for (int ch = 1; ch <= Cfg.nChnl; ++ch) {
        const QString list = THandOver::ListFileName(THandOver::ChannelFolder(ch), ch);
        RecordedList::TListContent content;
        RecordedList::Read(list, content);
        QJsonObject c;
        c.insert(QStringLiteral("channel"), ch);
        c.insert(QStringLiteral("waiting"), int(content.waiting.size()));
        c.insert(QStringLiteral("nextPackPos"),
                 double(state.ReadInt64(QStringLiteral("packPos"), QStringLiteral("Chnl%1").arg(ch), 0)));
        c.insert(QStringLiteral("ring"), Cfg.smpCBPath[size_t(ch)]);
        c.insert(QStringLiteral("ringRecords"), Cfg.smpCBRecs[size_t(ch)]);
        channels.append(c);
    }
    const QString today = Cfg.DB_Dir + RecordSchema::DayTableName(QDate::currentDate());
    int rows = 0;
    QString tableError;
    if (QFileInfo(today).isFile()) {
        try {
            TPVXDataSource ds;
            ds.SetDatabaseName(Cfg.DB_Dir);
            ds.SetTableName(QFileInfo(today).fileName());
            ds.SetReadOnly(true);
            ds.Open();
            rows = ds.RecordMap().Count();
            ds.Close();
        } catch (const EDbError& e) {
            tableError = QString::fromUtf8(e.what());
        }
    }
    const double freeDb = TCFile::FreeSpaceMB(Cfg.DB_Dir);
    const double freeRings = TCFile::FreeSpaceMB(THandOver::ChannelFolder(1));

    if (format == QLatin1String("json")) {
        QJsonObject o;
        o.insert(QStringLiteral("packing"), packingOn);
        o.insert(QStringLiteral("database"), Cfg.DB_Dir);
        o.insert(QStringLiteral("todayTable"), today);
        o.insert(QStringLiteral("todayRows"), rows);
        if (!tableError.isEmpty())
            o.insert(QStringLiteral("todayError"), tableError);
        o.insert(QStringLiteral("freeDatabaseMB"), freeDb);
        o.insert(QStringLiteral("freeRingsMB"), freeRings);
        o.insert(QStringLiteral("channels"), channels);
        ToolOut(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented)));
        return ToolOk;
    }
    QString text = QStringLiteral("Packing: %1\nDatabase: %2 (%3 MB free)\nToday: %4, %5 rows%6\nRings: %7 MB free\n")
                       .arg(packingOn ? QStringLiteral("on") : QStringLiteral("off"), Cfg.DB_Dir)
                       .arg(freeDb, 0, 'f', 1)
                       .arg(today)
                       .arg(rows)
                       .arg(tableError.isEmpty() ? QString() : QStringLiteral(" (") + tableError + QLatin1Char(')'))
                       .arg(freeRings, 0, 'f', 1);
    text += QStringLiteral("Channel  Waiting  NextPackPos\n");
    for (const QJsonValue& v : channels) {
        const QJsonObject c = v.toObject();
        text += QStringLiteral("%1  %2  %3\n")
                    .arg(c.value(QStringLiteral("channel")).toInt(), 7)
                    .arg(c.value(QStringLiteral("waiting")).toInt(), 7)
                    .arg(qint64(c.value(QStringLiteral("nextPackPos")).toDouble()), 11);
    }
    ToolOut(text);
    return ToolOk;
}

const bool exportRegistered = RegisterToolCommand(
    {QStringLiteral("export"), QStringLiteral("write a row of a day table as a WAV (or MP3) file"),
     QStringLiteral("Usage: sorvactl export DAYTABLE.cds RECNO OUT.wav [--mp3] [--config FILE]\n"
                    "Unpacks the sound of record RECNO of a main-database day table from its channel's packed ring\n"
                    "(ring file and size from the configuration, default the application home's Sorva_VX.CFQ) into\n"
                    "an 8 kHz 8-bit mono WAV file, or with --mp3 an MPEG Layer-3 WAV file.\n"),
     runExport});

const bool statusRegistered = RegisterToolCommand(
    {QStringLiteral("status"), QStringLiteral("the state of the pack pipeline"),
     QStringLiteral("Usage: sorvactl status [--format text|json] [--config FILE]\n"
                    "Shows whether packing is switched on, per channel the records waiting in its recorded list and\n"
                    "the next position in its packed ring (1024-byte records), the rows of today's table and the\n"
                    "free space of the database and ring folders.\n"),
     runStatus});

} // namespace
