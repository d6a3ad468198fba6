// sorvactl export and status: a row of a day table out as a WAV (or MP3) file, and the state of the pack
// pipeline as a recorder in the same application home sees it.

#include "tools/ToolCommand.h"
#include "tools/ToolSettings.h"

#include "capture/RecordedList.h"
#include "capture/THandOver.h"
#include "config/Cfg.h"
#include "config/ReaderSettings.h"
#include "db/DbErrors.h"
#include "db/RecordSchema.h"
#include "db/TField.h"
#include "db/TPVXDataSource.h"
#include "pack/RecordExport.h"
#include "pack/Tfrm_SvPack.h"
#include "platform/AppPaths.h"
#include "kernel/OleDate.h"
#include "kernel/TCFile.h"
#include "kernel/TZnIniFile.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>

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
    LoadReaderSettings(configFile);
    return true;
}

namespace {

// The Pack.PAR write position of a channel (1024-byte records) as the packing pipeline reads it, -1 without a
// state file.
qint64 StateRingPos(int channel)
{
    if (!QFileInfo(Tfrm_SvPack::StateFileName()).isFile() || channel < 1 || channel > MaxChannels)
        return -1;
    return Tfrm_SvPack::ReadStateFile(Tfrm_SvPack::StateFileName()).packPos[size_t(channel)];
}

int runExport(const QStringList& args)
{
    const ToolArgs parsed =
        ParseToolArgs(args, {QStringLiteral("--config"), QStringLiteral("--format"), QStringLiteral("--source")},
                      {QStringLiteral("--mp3")});
    if (parsed.operands.size() != 3)
        throw ToolUsageError{QStringLiteral("export needs DAYTABLE.cds RECNO OUT")};
    TExportFormat format = TExportFormat::Wav;
    if (parsed.flags.contains(QStringLiteral("--mp3")))
        format = TExportFormat::Mp3Wav;
    if (parsed.values.contains(QStringLiteral("--format"))
        && !ExportNames::ParseFormat(parsed.values.value(QStringLiteral("--format")), &format))
        throw ToolUsageError{QStringLiteral("export: --format is wav, mp3wav or mp3")};
    TExportPlaces places;
    const QString sourceKind = parsed.values.value(QStringLiteral("--source"), QStringLiteral("main"));
    const QStringList kinds = {QStringLiteral("main"), QStringLiteral("backup"), QStringLiteral("archive")};
    const qsizetype kind = kinds.indexOf(sourceKind);
    if (kind < 0)
        throw ToolUsageError{QStringLiteral("export: --source is main, backup or archive")};
    places.dbMode = DbModeFromStored(int(kind));
    int code = ToolOk;
    if (!LoadPipelineSettings(parsed, QStringLiteral("export"), &code))
        return code;
    const QString table = parsed.operands[0];
    bool ok = false;
    const qint64 recNo = parsed.operands[1].toLongLong(&ok);
    if (!ok || recNo < 0)
        throw ToolUsageError{QStringLiteral("export: \"%1\" is no record number").arg(parsed.operands[1])};

    TExportRow row;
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
        row = ReadExportRow(ds.StoredFields());
        ds.Close();
        places.tableFolder = info.absolutePath() + QLatin1Char('/');
        places.archiveFolder = places.tableFolder;
    } catch (const EDbError& e) {
        ToolError(QStringLiteral("export: %1").arg(QString::fromUtf8(e.what())));
        return ToolBadData;
    }
    places.ringWritePos = StateRingPos;
    const QDateTime start = FromOleDate(row.startTime);
    QString out = parsed.operands[2];
    if (QFileInfo(out).isDir())
        out = QDir(out).filePath(ExportNames::DefaultName(start, row.channel, format));
    const TExportSource source = ExportSourceOf(row, places);
    QTemporaryDir scratch;
    const QString wav = format == TExportFormat::Wav ? out : scratch.filePath(QStringLiteral("Temp_MP3.WAV"));
    const TUnpackResult r = UnpackToWav(source, wav);
    if (!r.ok) {
        ToolError(QStringLiteral("export: record %1 of channel %2 does not unpack: %3")
                      .arg(recNo)
                      .arg(row.channel)
                      .arg(r.error));
        return ToolBadData;
    }
    const TExportStep converted = ConvertExport(format, wav, out, TMp3Tags{start, row.channel, row.telNo, row.comment});
    if (!converted.ok) {
        ToolError(QStringLiteral("export: the MPEG Layer-3 conversion failed: %1").arg(converted.error));
        return ToolBadData;
    }
    ToolOut(QStringLiteral("%1: %2 samples of channel %3\n").arg(out).arg(r.samples).arg(row.channel));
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

    const Tfrm_SvPack::TStoredState state = Tfrm_SvPack::ReadStateFile(Tfrm_SvPack::StateFileName());
    const std::shared_ptr<const TRunFolders> folders = RunFolders();
    QJsonArray channels;
    for (int ch = 1; ch <= folders->channels; ++ch) {
        const QString list = THandOver::ListFileName(THandOver::ChannelFolder(ch), ch);
        RecordedList::TListContent content;
        RecordedList::Read(list, content);
        QJsonObject c;
        c.insert(QStringLiteral("channel"), ch);
        c.insert(QStringLiteral("waiting"), int(content.waiting.size()));
        c.insert(QStringLiteral("nextPackPos"), double(state.packPos[size_t(ch)]));
        c.insert(QStringLiteral("ring"), folders->rings[size_t(ch)]);
        c.insert(QStringLiteral("ringRecords"), folders->ringRecords[size_t(ch)]);
        channels.append(c);
    }
    const QString today = folders->dbDir + RecordSchema::DayTableName(QDate::currentDate());
    int rows = 0;
    QString tableError;
    if (QFileInfo(today).isFile()) {
        try {
            TPVXDataSource ds;
            ds.SetDatabaseName(folders->dbDir);
            ds.SetTableName(QFileInfo(today).fileName());
            ds.SetReadOnly(true);
            ds.Open();
            rows = ds.RecordMap().Count();
            ds.Close();
        } catch (const EDbError& e) {
            tableError = QString::fromUtf8(e.what());
        }
    }
    const double freeDb = TCFile::FreeSpaceMB(folders->dbDir);
    const double freeRings = TCFile::FreeSpaceMB(THandOver::ChannelFolder(1));

    if (format == QLatin1String("json")) {
        QJsonObject o;
        o.insert(QStringLiteral("packing"), packingOn);
        o.insert(QStringLiteral("database"), folders->dbDir);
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
                       .arg(packingOn ? QStringLiteral("on") : QStringLiteral("off"), folders->dbDir)
                       .arg(freeDb, 0, 'f', 1)
                       .arg(today)
                       .arg(rows)
                       .arg(tableError.isEmpty() ? QString() : QStringLiteral(" (") + tableError + QLatin1Char(')'))
                       .arg(freeRings, 0, 'f', 1);
    text += QStringLiteral("Channel  Waiting  NextPackPos\n");
    for (const QJsonValue v : channels) {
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
    {QStringLiteral("export"), QStringLiteral("write a row of a table as a WAV or MP3 file"),
     QStringLiteral(
         "Usage: sorvactl export TABLE.cds RECNO OUT [--format wav|mp3wav|mp3] [--source main|backup|archive]\n"
         "                      [--config FILE]\n"
         "Unpacks the sound of record RECNO of a table into OUT (a folder: the default file name in it):\n"
         "  wav     an 8 kHz 8-bit mono WAV file (the default)\n"
         "  mp3wav  MPEG Layer-3 in a WAV file, as the database window's \"Export as MP3\" (--mp3 too)\n"
         "  mp3     a plain .mp3 file with ID3v2 tags: start time, channel, telephone number, comment\n"
         "--source main (default): the channel's packed ring, file and size from the configuration\n"
         "(default the application home's Sorva_VX.CFQ); a record the ring has overwritten since is\n"
         "refused. backup: the table's folder holds the day's <channel>.pkc files. archive: the table's\n"
         "folder holds the record's own sound file.\n"),
     runExport});

const bool statusRegistered = RegisterToolCommand(
    {QStringLiteral("status"), QStringLiteral("the state of the pack pipeline"),
     QStringLiteral("Usage: sorvactl status [--format text|json] [--config FILE]\n"
                    "Shows whether packing is switched on, per channel the records waiting in its recorded list and\n"
                    "the next position in its packed ring (1024-byte records), the rows of today's table and the\n"
                    "free space of the database and ring folders.\n"),
     runStatus});

} // namespace
