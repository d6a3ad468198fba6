// sorvactl db: create, inspect, list and change recordings tables from the command line.

#include "tools/ToolCommand.h"
#include "tools/ToolTables.h"

#include "db/DbErrors.h"
#include "db/RecordSchema.h"
#include "db/TColumnFile.h"
#include "db/TPVXDataSource.h"
#include "db/TPVXTable.h"
#include "db/TableFormat.h"
#include "db/DateTimeFormat.h"
#include "platform/files/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <fcntl.h>
#include <memory>

namespace {

// Converted with fromLatin1 at registration, so the text has to stay within Latin-1.
const char kUsage[] =
    "Usage: sorvactl db create FILE.cds\n"
    "       sorvactl db info FILE.cds\n"
    "       sorvactl db list FILE.cds [--filter TEXT] [--sort FIELD] [--desc] [--format table|csv|json]\n"
    "       sorvactl db append FILE.cds Field=Value ...\n"
    "       sorvactl db set FILE.cds RECNO Field=Value ...\n"
    "       sorvactl db delete FILE.cds RECNO ...\n"
    "       sorvactl db check FILE.cds\n"
    "\n"
    "create  makes an empty recordings table (and its \".dnx\" record map).\n"
    "info    shows the header values, whether the header checksum holds, the live and deleted record\n"
    "        counts and the state of the record map.\n"
    "list    writes the rows in cursor order. --filter takes the recorder's filter language\n"
    "        (\"Chanel=3; StartTime>=37987.5\"), --sort orders by a field, --desc reverses the order.\n"
    "        table and csv show display texts (dates as yyyy-mm-dd hh:nn:ss), json writes an array of\n"
    "        objects with raw values (numbers for numeric, date and time fields) and \"RecNo\".\n"
    "append  adds one record; prints its record number. Dates take \"yyyy-mm-dd hh:mm:ss\" or an OLE\n"
    "        date number, times \"hh:mm:ss\" or a fraction of a day.\n"
    "set     changes fields of a live record.  delete  deletes live records.\n"
    "check   exits 0 when the table and its record map open cleanly and agree, 1 with the error.\n"
    "\n"
    "Every value is checked against its field before anything is written: numbers within the field's width,\n"
    "dates of the years 100 to 9999, times and lengths from 0 to below one day, texts that fit the field.\n"
    "table and csv show a line break, a tab or a backslash inside a value as \\n, \\r, \\t, \\\\.\n"
    "A file whose name starts with '-' goes after \"--\": sorvactl db info -- -odd.cds\n"
    "\n"
    "Tables held for writing by the recorder are read (list, info, check) but not changed.\n"
    "Exit codes: 0 success, 1 bad data, 2 bad usage.\n";

using UsageError = ToolUsageError;
// Thrown when the table, not the command line, is at fault. run() turns it into ToolBadData, and
// UsageError into ToolBadUsage.
struct DataError {
    QString text;
};

// A data source bound to one file. The constructor opens nothing, so a command can look at the
// paths first; the source is released with this object, also when a command throws.
struct Table {
    std::unique_ptr<TPVXDataSource> ds = std::make_unique<TPVXDataSource>();

    Table(const QString& file, bool readOnly, bool withDefinitions)
    {
        // The data source takes folder and name apart: "data/x.cds" under "/home/u" becomes
        // "/home/u/data/" and "x.cds".
        const QFileInfo info(file);
        ds->SetDatabaseName(info.absolutePath() + QLatin1Char('/'));
        ds->SetTableName(info.fileName());
        ds->SetReadOnly(readOnly);
        // Only a new table needs the recorder's field list; the other commands work with the
        // fields stored in the file.
        if (withDefinitions)
            RecordSchema::Define(ds->DefFields());
    }
    void open(bool mustExist)
    {
        // Open makes a missing table, which is what cmdCreate relies on, so the other commands
        // test for the file first and a mistyped name does not become a new table.
        if (mustExist && !QFileInfo::exists(ds->FullPath()))
            throw DataError{QStringLiteral("no such table: %1").arg(ds->FullPath())};
        ds->Open();
    }
    // To be called after open(): a source that was asked for writing can still turn out read-only
    // when another process holds the table.
    void requireWritable()
    {
        if (ds->ReadOnly())
            throw DataError{QStringLiteral("the table '%1' is held for writing by another process; nothing changed")
                                .arg(ds->FullPath())};
    }
};

// The default branch serves the time-only type. In these masks "nn" stands for the minutes and
// "mm" for the month.
QString dateFormatOf(TFieldTypes type)
{
    switch (type) {
    case ftTimeDate: return QStringLiteral("yyyy-mm-dd hh:nn:ss");
    case ftDate: return QStringLiteral("yyyy-mm-dd");
    default: return QStringLiteral("hh:nn:ss");
    }
}

// A value for an error line: one line, and a long one cut.
QString shownValue(const QString& value)
{
    const QString line = ToolOneLine(value);
    return line.size() <= 60 ? line : line.left(57) + QStringLiteral("...");
}

// Field=Value pairs, each checked against its field before anything is written. At least one is needed.
std::vector<std::pair<TField*, TVariant>> parseAssignments(const TTableFields& fields, const QStringList& args)
{
    if (args.isEmpty())
        throw UsageError{QStringLiteral("no Field=Value given")};
    std::vector<std::pair<TField*, TVariant>> out;
    for (const QString& arg : args) {
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        if (eq <= 0)
            throw UsageError{QStringLiteral("expected Field=Value, got \"%1\"").arg(arg)};
        TField* f = fields.FieldByName(arg.left(eq));
        if (!f)
            throw UsageError{QStringLiteral("unknown field \"%1\"").arg(arg.left(eq))};
        const TVariant value(arg.mid(eq + 1));
        QString why;
        if (!f->Converts(value, &why))
            throw UsageError{QStringLiteral("\"%1\" is no value for the field %2, which %3")
                                 .arg(shownValue(arg.mid(eq + 1)), f->FieldName, why)};
        out.emplace_back(f, value);
    }
    return out;
}

// Checks the form only: "-1", "12x" and an empty text are refused, 0 is a valid record number.
// Whether the record exists is for requireLive to say.
int64_t parseRecNo(const QString& text)
{
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    if (!ok || v < 0)
        throw UsageError{QStringLiteral("\"%1\" is no record number").arg(text)};
    return v;
}

void requireLive(TPVXDataSource& ds, int64_t recNo)
{
    // The range test has to come first, because the map lookup narrows the number to 32 bits:
    // 4294967296 would wrap to 0 and pass for record 0. A number within range that the map does
    // not list is a deleted record.
    if (recNo >= int64_t(ds.RecordCount()) || ds.RecordMap().FindRecNo(uint32_t(recNo)) < 0)
        throw DataError{QStringLiteral("record %1 is not a live record of '%2'").arg(recNo).arg(ds.FullPath())};
}

// The operands of a subcommand without options.
QStringList operands(const QStringList& args)
{
    return ParseToolArgs(args, {}).operands;
}

int cmdCreate(const QStringList& args)
{
    const QStringList a = operands(args);
    if (a.size() != 1)
        throw UsageError{QStringLiteral("db create takes one file")};
    Table t(a[0], false, true);
    // Has to stand between the constructor and Open: afterwards the file would exist in any case,
    // and an older table would be opened instead of refused.
    if (QFileInfo::exists(t.ds->FullPath()))
        throw DataError{QStringLiteral("the table '%1' exists already").arg(t.ds->FullPath())};
    t.ds->Open();
    t.ds->Close();
    ToolOut(QStringLiteral("created %1\n").arg(t.ds->FullPath()));
    return ToolOk;
}

int cmdInfo(const QStringList& args)
{
    const QStringList a = operands(args);
    if (a.size() != 1)
        throw UsageError{QStringLiteral("db info takes one file")};
    Table t(a[0], true, false);
    const QString path = t.ds->FullPath();
    QString why;
    const int fd = OpenRegularFile(path, O_RDONLY, &why);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        throw DataError{QStringLiteral("can't read '%1': %2").arg(path, fd < 0 ? why : file.errorString())};
    const QByteArray head = file.read(TableFormat::kHeaderSize);
    if (head.size() < int(TableFormat::kHeaderSize))
        throw DataError{QStringLiteral("'%1' is shorter than a table header").arg(path)};
    const TTableHeader h = TableFormat::DecodeHeader(reinterpret_cast<const uint8_t*>(head.constData()));
    const qint64 areaSize =
        h.DataOffset >= 32 ? std::min<qint64>(h.DataOffset - 32, TableFormat::kMaxDescriptorArea) : 0;
    const QByteArray area = file.read(areaSize);
    uint32_t sum = 0;
    const bool sumHolds = TableFormat::Checksum(h, area, sum) && area.size() == areaSize && sum == h.Checksum;
    QString out;
    out += QStringLiteral("file:            %1 (%2 bytes)\n").arg(path).arg(file.size());
    out += QStringLiteral("data offset:     %1\nrecord count:    %2\nrecord length:   %3\nfield count:     %4\n")
               .arg(h.DataOffset)
               .arg(h.RecordCount)
               .arg(h.RecordLength)
               .arg(h.FieldCount);
    out += QStringLiteral("checksum:        %1 (%2)\ncount copy:      %3\n")
               .arg(h.Checksum)
               .arg(sumHolds ? QStringLiteral("holds") : QStringLiteral("does not hold"))
               .arg(h.CountCopy);
    file.close();
    const bool mapPresent = QFileInfo::exists(t.ds->MapPath());
    try {
        t.ds->Open();
    } catch (const EDbError& e) {
        ToolOut(out);
        throw DataError{e.Message()};
    }
    const int live = t.ds->RecordMap().Count();
    out += QStringLiteral("live records:    %1\ndeleted records: %2\n").arg(live).arg(int64_t(h.RecordCount) - live);
    QString mapState;
    if (!mapPresent) {
        mapState = QStringLiteral("missing (rebuilt in memory; the next open for writing saves it)");
    } else {
        QByteArray map;
        ReadRegularFile(t.ds->MapPath(), &map);
        mapState = map == TDataSourceFilter::Encode(t.ds->RecordMap().Entries())
            ? QStringLiteral("in step, %1 entries").arg(live)
            : QStringLiteral("behind the table (completed in memory at open)");
    }
    out += QStringLiteral("record map:      %1 %2\n").arg(t.ds->MapPath(), mapState);
    const QString columnPath = TColumnFile::PathFor(t.ds->FullPath());
    out += QStringLiteral("column file:     %1 %2\n")
               .arg(columnPath,
                    t.ds->Columns().Usable() ? QStringLiteral("in step")
                        : QFileInfo::exists(columnPath)
                        ? QStringLiteral("not in step (rebuilt at the next open for writing)")
                        : QStringLiteral("missing (built at the next open for writing)"));
    out += QStringLiteral("fields:\n");
    const TTableFields& f = t.ds->StoredFields();
    static const char* const typeNames[] = {"ftByte",   "ftWord",     "ftDWORD", "ftInteger", "ftDouble",
                                            "ftString", "ftTimeDate", "ftTime",  "ftDate"};
    for (int i = 0; i < f.Count(); ++i)
        out += QStringLiteral("  %1 %2 size %3 offset %4\n")
                   .arg(f[i]->FieldName, -12)
                   .arg(QLatin1String(typeNames[f[i]->FieldType()]), -11)
                   .arg(f[i]->FieldSize)
                   .arg(f[i]->Offset);
    ToolOut(out);
    return ToolOk;
}

// ---- db list: options, the view, and one writer per format ----

struct ListOptions {
    QString file;
    QString filter;
    // Tells a --filter that was given with an empty text from one that was not given at all.
    bool hasFilter = false;
    QString sort;
    bool desc = false;
    QString format = QStringLiteral("table");
};

ListOptions parseListOptions(const QStringList& args)
{
    const ToolArgs parsed =
        ParseToolArgs(args, {QStringLiteral("--filter"), QStringLiteral("--sort"), QStringLiteral("--format")},
                      {QStringLiteral("--desc")});
    if (parsed.operands.isEmpty())
        throw UsageError{QStringLiteral("db list needs a file")};
    if (parsed.operands.size() > 1)
        throw UsageError{QStringLiteral("unexpected argument \"%1\"").arg(parsed.operands[1])};
    ListOptions o;
    o.file = parsed.operands[0];
    o.hasFilter = parsed.values.contains(QStringLiteral("--filter"));
    o.filter = parsed.values.value(QStringLiteral("--filter"));
    o.sort = parsed.values.value(QStringLiteral("--sort"));
    o.desc = parsed.flags.contains(QStringLiteral("--desc"));
    o.format = parsed.values.value(QStringLiteral("--format"), o.format);
    if (o.format != QLatin1String("table") && o.format != QLatin1String("csv") && o.format != QLatin1String("json"))
        throw UsageError{QStringLiteral("unknown format \"%1\" (table, csv or json)").arg(o.format)};
    return o;
}

// The cursor over the table with the sort and the filter of the options; date fields show as ISO texts.
void openListView(TPVXTable& view, Table& t, const ListOptions& o)
{
    t.open(true);
    view.SetDataSource(t.ds.get());
    view.SetActive(true);
    if (!o.sort.isEmpty()) {
        // Tested here so that a mistyped field ends as a usage error instead of reaching
        // SetIndexName.
        if (view.Fields().IndexOf(o.sort) < 0)
            throw UsageError{QStringLiteral("unknown field \"%1\"").arg(o.sort)};
        view.SetIndexName(o.sort);
    }
    view.SetSortDirection(o.desc ? sdDescending : sdAscending);
    if (o.hasFilter) {
        view.SetFilterText(o.filter);
        view.SetFiltered(true);
        // The errors are collected once the filter is switched on, so they can be asked for only
        // after both calls above.
        if (!view.FilterErrors().isEmpty())
            throw UsageError{view.FilterErrors().join(QStringLiteral("; "))};
    }
    // Set on the fields that textRows reads its display texts from; jsonRows takes raw values and
    // is not affected.
    TTableFields& fields = view.RowFields();
    for (int i = 0; i < fields.Count(); ++i)
        if (IsDateTimeType(fields[i]->FieldType()))
            fields[i]->DisplayFormat = dateFormatOf(fields[i]->FieldType());
}

// Output goes out as it is made, in pieces of about 64 KiB: a listing never holds the table's text in memory.
class StreamOut {
public:
    ~StreamOut() { Flush(); }
    void Add(const QString& text)
    {
        // ASCII, nearly every line of a listing, goes in as it is; the rest as UTF-8.
        const qsizetype at = buffer_.size();
        buffer_.resize(at + text.size());
        char* out = buffer_.data() + at;
        qsizetype i = 0;
        for (; i < text.size() && text[i].unicode() < 0x80; ++i)
            out[i] = char(text[i].unicode());
        if (i < text.size()) {
            buffer_.resize(at);
            buffer_ += text.toUtf8();
        }
        if (buffer_.size() >= kPiece)
            Flush();
    }
    void Add(const QByteArray& bytes)
    {
        buffer_ += bytes;
        if (buffer_.size() >= kPiece)
            Flush();
    }
    void Flush()
    {
        if (!buffer_.isEmpty())
            std::fwrite(buffer_.constData(), 1, size_t(buffer_.size()), stdout);
        buffer_.resize(0); // keeps its room for the next piece
    }

private:
    static constexpr qsizetype kPiece = qsizetype(64) * 1024;
    QByteArray buffer_;
};

// An array of objects with raw values and "RecNo", one object per line.
void writeJsonRows(TPVXTable& view, StreamOut& out)
{
    TTableFields& fields = view.RowFields();
    out.Add(QByteArrayLiteral("["));
    for (int pos = 0; pos < view.OrderCount(); ++pos) {
        view.ReadRow(pos);
        QJsonObject row;
        row.insert(QStringLiteral("RecNo"), qint64(fields.RecNo));
        for (int i = 0; i < fields.Count(); ++i) {
            const TVariant v = fields[i]->Value();
            if (fields[i]->FieldType() == ftString) {
                row.insert(fields[i]->FieldName, v.ToString());
            } else {
                double d = 0;
                v.ToDouble(d);
                row.insert(fields[i]->FieldName, d);
            }
        }
        out.Add(pos == 0 ? QByteArrayLiteral("\n") : QByteArrayLiteral(",\n"));
        out.Add(QJsonDocument(row).toJson(QJsonDocument::Compact));
    }
    out.Add(QByteArrayLiteral("\n]\n"));
}

// The header and the display texts of one row after another, each one line, handed to `take`.
template <typename Take> void forEachTextRow(TPVXTable& view, Take take)
{
    TTableFields& fields = view.RowFields();
    auto displayOf = [&](int i) {
        try {
            return fields[i]->DisplayText();
        } catch (const EConvertTypeError&) {
            return fields[i]->Value().ToString();
        }
    };
    QStringList row{QStringLiteral("RecNo")};
    for (int i = 0; i < fields.Count(); ++i)
        row << fields[i]->FieldName;
    take(row);
    for (int pos = 0; pos < view.OrderCount(); ++pos) {
        view.ReadRow(pos);
        row.clear();
        row << QString::number(fields.RecNo);
        for (int i = 0; i < fields.Count(); ++i)
            row << ToolOneLine(displayOf(i));
        take(row);
    }
}

void writeCsv(TPVXTable& view, StreamOut& out)
{
    QString line;
    forEachTextRow(view, [&](const QStringList& row) {
        line.clear();
        ToolAppendCsvLine(line, row);
        out.Add(line);
    });
}

// Columns padded to their widest cell, two spaces apart: one pass measures the columns, a second writes them.
void writeAligned(TPVXTable& view, StreamOut& out)
{
    std::vector<qsizetype> widths;
    forEachTextRow(view, [&](const QStringList& row) {
        if (widths.empty())
            widths.assign(size_t(row.size()), 0);
        ToolWidenColumns(widths, row);
    });
    QString line;
    forEachTextRow(view, [&](const QStringList& row) {
        line.clear();
        ToolAppendAlignedLine(line, row, widths);
        out.Add(line);
    });
}

int cmdList(const QStringList& args)
{
    const ListOptions o = parseListOptions(args);
    Table t(o.file, true, false);
    TPVXTable view;
    openListView(view, t, o);
    StreamOut out;
    if (o.format == QLatin1String("json"))
        writeJsonRows(view, out);
    else if (o.format == QLatin1String("csv"))
        writeCsv(view, out);
    else
        writeAligned(view, out);
    return ToolOk;
}

int cmdAppend(const QStringList& args)
{
    const QStringList a = operands(args);
    if (a.size() < 2)
        throw UsageError{QStringLiteral("db append needs a file and Field=Value")};
    Table t(a[0], false, false);
    t.open(true);
    t.requireWritable();
    // Needs the stored fields, so it follows open(), but it comes before BeginAppend, so a wrong
    // value leaves no blank record behind.
    const auto values = parseAssignments(t.ds->StoredFields(), a.mid(1));
    // From here EndAppend has to be called on every way out, which is why the catch block below
    // calls it and rethrows.
    t.ds->BeginAppend();
    int64_t recNo = -1;
    try {
        // Lives inside the try block, so an exception releases the mutex before the catch block
        // calls EndAppend.
        DataLock lock(t.ds->Mutex());
        TTableFields& f = t.ds->StoredFields();
        // The values gather in the record buffer, and the single WriteRecord below puts them into
        // the table together.
        f.AutoWrite = false;
        t.ds->AppendBlank();
        // AppendBlank leaves the new record's number in the fields; it is kept for the write and
        // for the output.
        recNo = f.RecNo;
        for (const auto& [field, value] : values)
            field->SetValue(value);
        t.ds->WriteRecord(recNo, f.Buffer);
        t.ds->Flush();
    } catch (...) {
        t.ds->EndAppend();
        throw;
    }
    t.ds->EndAppend();
    t.ds->Close();
    // Printed only after the record was flushed and the table closed, so a script that reads a
    // number can count on a completed append.
    ToolOut(QStringLiteral("%1\n").arg(recNo));
    return ToolOk;
}

int cmdSet(const QStringList& args)
{
    const QStringList a = operands(args);
    if (a.size() < 3)
        throw UsageError{QStringLiteral("db set needs a file, a record number and Field=Value")};
    const int64_t recNo = parseRecNo(a[1]);
    Table t(a[0], false, false);
    t.open(true);
    t.requireWritable();
    const auto values = parseAssignments(t.ds->StoredFields(), a.mid(2));
    // Has to pass before the record is loaded, since a deleted or missing record must not be
    // written back.
    requireLive(*t.ds, recNo);
    TTableFields& f = t.ds->StoredFields();
    f.AutoWrite = false;
    // Fills the buffer with the present record: WriteRecord writes the whole of it, and fields not
    // named on the command line keep their values this way.
    t.ds->LoadRecord(recNo);
    for (const auto& [field, value] : values)
        field->SetValue(value);
    t.ds->WriteRecord(recNo, f.Buffer);
    t.ds->Close();
    return ToolOk;
}

int cmdDelete(const QStringList& args)
{
    const QStringList a = operands(args);
    if (a.size() < 2)
        throw UsageError{QStringLiteral("db delete needs a file and record numbers")};
    std::vector<int64_t> recNos;
    // All numbers are read before the table is opened, so a malformed one ends as a usage error
    // without touching the file.
    for (const QString& s : a.mid(1))
        recNos.push_back(parseRecNo(s));
    Table t(a[0], false, false);
    t.open(true);
    t.requireWritable();
    // Checked for the whole list before the first deletion: with "2 5 99" and no record 99,
    // records 2 and 5 stay as well.
    for (int64_t r : recNos)
        requireLive(*t.ds, r);
    t.ds->DeleteRecords(recNos);
    t.ds->Close();
    return ToolOk;
}

// The first disagreement between the table and its record map; empty when they agree.
QString checkProblem(TPVXDataSource& ds)
{
    if (!QFileInfo::exists(ds.MapPath()))
        return QStringLiteral("the record map '%1' is missing").arg(ds.MapPath());
    QByteArray map;
    ReadRegularFile(ds.MapPath(), &map);
    // Opening has brought the map in memory up to the table, so a difference from the file means
    // that the file was not.
    if (map != TDataSourceFilter::Encode(ds.RecordMap().Entries()))
        return QStringLiteral("the record map '%1' lags behind the table").arg(ds.MapPath());
    const TPVXDataSource::Images images = ds.RecordImages();
    // The map should list live records only; a first byte of 1 in the record's image marks it as
    // deleted.
    for (const TMapEntry& e : ds.RecordMap().Entries())
        if (images.At(e.RecNo)[0] == 1)
            return QStringLiteral("the record map '%1' lists the deleted record %2").arg(ds.MapPath()).arg(e.RecNo);
    return {};
}

int cmdCheck(const QStringList& args)
{
    const QStringList a = operands(args);
    if (a.size() != 1)
        throw UsageError{QStringLiteral("db check takes one file")};
    // A difference that another process made while it was being looked at is no damage: look again.
    constexpr int kAttempts = 100;
    for (int attempt = 1;; ++attempt) {
        Table t(a[0], true, false);
        t.open(true);
        const QString problem = checkProblem(*t.ds);
        if (problem.isEmpty()) {
            ToolOut(
                QStringLiteral("ok: %1 live records of %2\n").arg(t.ds->RecordMap().Count()).arg(t.ds->RecordCount()));
            return ToolOk;
        }
        if (attempt >= kAttempts || !(t.ds->HeldByWriter() || t.ds->ChangedSinceOpen()))
            throw DataError{problem};
        QThread::msleep(10);
    }
}

int run(const QStringList& args)
{
    if (args.isEmpty()) {
        ToolError(QStringLiteral("db needs a subcommand (see sorvactl db --help)"));
        return ToolBadUsage;
    }
    const QString& sub = args.first();
    const QStringList rest = args.mid(1);
    try {
        if (sub == QLatin1String("create"))
            return cmdCreate(rest);
        if (sub == QLatin1String("info"))
            return cmdInfo(rest);
        if (sub == QLatin1String("list"))
            return cmdList(rest);
        if (sub == QLatin1String("append"))
            return cmdAppend(rest);
        if (sub == QLatin1String("set"))
            return cmdSet(rest);
        if (sub == QLatin1String("delete"))
            return cmdDelete(rest);
        if (sub == QLatin1String("check"))
            return cmdCheck(rest);
        ToolError(QStringLiteral("unknown db subcommand \"%1\" (see sorvactl db --help)").arg(sub));
        return ToolBadUsage;
    } catch (const UsageError& e) {
        ToolError(e.text);
        return ToolBadUsage;
    } catch (const DataError& e) {
        ToolError(e.text);
        return ToolBadData;
    } catch (const EDbError& e) {
        ToolError(e.Message());
        return ToolBadData;
    }
}

} // namespace

static const bool registered =
    RegisterToolCommand({QStringLiteral("db"), QStringLiteral("create, inspect, list and change recordings tables"),
                         QString::fromLatin1(kUsage), run});
