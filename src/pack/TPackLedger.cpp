#include "pack/TPackLedger.h"

#include "search/ICallIndex.h"

#include "db/DbErrors.h"
#include "db/TField.h"
#include "db/TPVXDataSource.h"
#include "db/TableTriple.h"
#include "i18n/Plural.h"
#include "i18n/TDict.h"
#include "platform/clock/TClock.h"
#include "kernel/Journal.h"
#include "kernel/OleDate.h"
#include "kernel/TZnIniFile.h"
#include "kernel/ErrorNotifier.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

const QString LastPackSection = QStringLiteral("lastPack");
const QString PackPosSection = QStringLiteral("packPos");

QString ChnlKey(int ch)
{
    return QStringLiteral("Chnl%1").arg(ch);
}

bool ValidChannel(int ch)
{
    return ch >= 1 && ch <= MaxChannels;
}

} // namespace

TPackLedger::TPackLedger(QObject* parent)
    : QObject(parent)
    , clock_(&TClock::Instance())
{
    table_.DirSafe = QStringLiteral("Safe/");
    table_.DirReAnim = QStringLiteral("ReAnim/");
    table_.Copy1_T = 10;
    table_.Copy2_N = 100;
    table_.Copy1_On = true;
    table_.Copy2_On = false;
    table_.ZnCopy1 = [this](TZnEdTbl* t) { noteCopy(1, t->DataSource()->TableName(), true); };
    table_.ZnCopy2 = [this](TZnEdTbl* t) { noteCopy(2, t->DataSource()->TableName(), true); };
    table_.ZnCopyFailed = [this](TZnEdTbl* t, int copy) { noteCopy(copy, t->DataSource()->TableName(), false); };
    table_.ZnRest0 = [this](TZnEdTbl* t) { Q_EMIT TableRecovered(0, t->DataSource()->TableName()); };
    table_.ZnRest1 = [this](TZnEdTbl* t) { Q_EMIT TableRecovered(1, t->DataSource()->TableName()); };
    table_.ZnRest2 = [this](TZnEdTbl* t) { Q_EMIT TableRecovered(2, t->DataSource()->TableName()); };
    table_.ZnMapRebuilt = [](TZnEdTbl* t) {
        WriteLine(TZnEdTbl::MapRebuiltText(t->DataSource()->TableName(), Dict().Translate(TZnEdTbl::MapRebuiltForm())));
    };
    table_.ZnNewTable = [](TZnEdTbl* t) {
        ShowErrorAndJournal(
            QStringLiteral("OpenDay"),
            TZnEdTbl::NewTableText(t->DataSource()->TableName(), Dict().Translate(TZnEdTbl::NewTableForm())));
    };
}

TPackLedger::~TPackLedger()
{
    table_.Close();
}

// ---- the day table ----------------------------------------------------------------------------------------

void TPackLedger::noteCopy(int copy, const QString& tableName, bool made)
{
    // A safety copy is refreshed every few records all day long: the journal says when a table's copy is first
    // made, when it fails, and when it is made again after a failure; the refreshes in between are silent.
    QString& noted = copyNoted_[copy == 1 ? 0 : 1];
    const QString state = (made ? QStringLiteral("made ") : QStringLiteral("failed ")) + tableName;
    if (noted == state)
        return;
    noted = state;
    if (made)
        WriteLine(Dict().Translate(copy == 1 ? QStringLiteral("Copy-1 DB: ") : QStringLiteral("Copy-2 DB: "))
                  + tableName);
    else
        report_.Report(QStringLiteral("SafetyCopy"),
                       Dict().Translate(QStringLiteral("Copy-%1 DB not made: ")).arg(copy) + tableName);
}

void TPackLedger::SetDataSource(TPVXDataSource* ds)
{
    std::lock_guard<std::recursive_mutex> lock(tableMutex_);
    table_.Close();
    table_.SetDataSource(ds);
    if (ds)
        ds->Notice = [](const QString& text) { ShowErrorAndJournal(QStringLiteral("DayTable"), text); };
}

void TPackLedger::SetClock(TClock* clock)
{
    clock_ = clock ? clock : &TClock::Instance();
    report_.SetClock(clock_);
}

void TPackLedger::SetCopyPolicy(bool copy1On, int copy1T, bool copy2On, int copy2N)
{
    std::lock_guard<std::recursive_mutex> lock(tableMutex_);
    table_.Copy1_On = copy1On;
    table_.Copy1_T = std::max(1, copy1T);
    table_.Copy2_On = copy2On;
    table_.Copy2_N = std::max(1, copy2N);
}

QDate TPackLedger::clockDay() const
{
    return QDateTime::fromMSecsSinceEpoch(clock_->WallMs()).date();
}

bool TPackLedger::OpenDay(const QDate& day, const QString& dbDir)
{
    std::lock_guard<std::recursive_mutex> lock(tableMutex_);
    TPVXDataSource* ds = table_.DataSource();
    if (!ds)
        return false;
    try {
        table_.Close();
        ds->SetActive(false);
        ds->SetDatabaseName(dbDir);
        QDir().mkpath(dbDir);
        if (!table_.OpenDay(true, day))
            return false;
        tableDay_ = day;
        // A state read before any table was open moves past the rows of this one now.
        if (StateLoaded() && !reconciled_)
            reconciled_ = reconcileWithTable();
        return true;
    } catch (const std::exception& e) {
        report_.Report(QStringLiteral("OpenDay"), QString::fromUtf8(e.what()));
        tableDay_ = day;
        return false;
    }
}

bool TPackLedger::DayOpen(const QDate& day) const
{
    std::lock_guard<std::recursive_mutex> lock(tableMutex_);
    return tableDay_ == day && table_.Active();
}

QDate TPackLedger::TableDay() const
{
    std::lock_guard<std::recursive_mutex> lock(tableMutex_);
    return tableDay_;
}

void TPackLedger::Close()
{
    std::lock_guard<std::recursive_mutex> lock(tableMutex_);
    table_.Close();
}

bool TPackLedger::AppendRow(int ch, const THandedRecord& record, qint64 startPos, qint64 lenPos, const QString& dbDir,
                            QString* error)
{
    std::lock_guard<std::recursive_mutex> lock(tableMutex_);
    TPVXDataSource* ds = table_.DataSource();
    if (!ds) {
        *error = QStringLiteral("no database");
        return false;
    }
    if (!OpenIfClosed(dbDir)) {
        *error = QStringLiteral("the day table \"%1\" does not open").arg(ds->TableName());
        return false;
    }
    int64_t added = -1;
    try {
        ds->YieldTurn(); // between two rows: a change that waits for the table goes first
        ds->BeginAppend();
        try {
            DataLock dataLock(ds->Mutex());
            table_.Append();
            added = table_.Fields().RecNo;
            table_.SetFieldValue(QStringLiteral("Chanel"), TVariant(int32_t(ch)));
            table_.SetFieldValue(QStringLiteral("StartTime"), TVariant(ToOleDate(record.entry.startTime)));
            table_.SetFieldValue(QStringLiteral("LenTime"), TVariant(double(record.entry.lenSeconds) / 86400.0));
            table_.SetFieldValue(QStringLiteral("StartPos"), TVariant(int32_t(startPos)));
            table_.SetFieldValue(QStringLiteral("LenPos"), TVariant(int32_t(lenPos)));
            table_.SetFieldValue(QStringLiteral("TelNo"), TVariant(QString()));
            table_.Post();
            ds->Flush();
        } catch (...) {
            // A blank row the failure left behind goes again (best effort: the disk may refuse that too).
            try {
                if (added >= 0)
                    ds->DeleteRecord(added);
            } catch (...) {
            }
            ds->EndAppend();
            throw;
        }
        ds->EndAppend();
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
    if (ICallIndex* index = callIndex_)
        index->Add({TCallSourceKind::Main, ds->FullPath()},
                   {uint32_t(added), ch, ToOleDate(record.entry.startTime), int(record.entry.lenSeconds), {}, {}});
    return true;
}

bool TPackLedger::OpenIfClosed(const QString& dbDir)
{
    std::lock_guard<std::recursive_mutex> lock(tableMutex_);
    return table_.Active() || OpenDay(tableDay_.isValid() ? tableDay_ : clockDay(), dbDir);
}

void TPackLedger::MeetTable(const QString& dbDir)
{
    if (!reconciled_)
        OpenIfClosed(dbDir);
}

void TPackLedger::GiveTableTurn()
{
    std::lock_guard<std::recursive_mutex> lock(tableMutex_);
    TPVXDataSource* ds = table_.DataSource();
    try {
        if (ds && table_.Active())
            ds->YieldTurn();
    } catch (const std::exception& e) {
        report_.Report(QStringLiteral("DayTable"), QString::fromUtf8(e.what()));
    }
}

// ---- the pack state ---------------------------------------------------------------------------------------

QString TPackLedger::StateFileName(const QString& dbDir)
{
    return dbDir + QStringLiteral("Pack.PAR");
}

QString TPackLedger::DayStateFileName(const QString& dbDir) const
{
    const QDate day = TableDay();
    return dbDir + TableTriple::BaseName(TZnEdTbl::DayTableName(day.isValid() ? day : QDate::currentDate()))
        + QStringLiteral(".PAR");
}

TPackLedger::TStoredState TPackLedger::ReadStateFile(const QString& file)
{
    TStoredState state;
    if (!QFileInfo::exists(file))
        return state;
    TZnIniFile ini(file, TZnIniFile::Kind::Generated);
    for (int ch = 1; ch <= MaxChannels; ++ch) {
        const auto c = size_t(ch);
        double last = ini.ReadDateTime(LastPackSection, ChnlKey(ch), 0);
        if (!std::isfinite(last) || last < 0)
            last = 0;
        state.lastPack[c] = last;
        qint64 pos = ini.ReadInt64(PackPosSection, ChnlKey(ch), 0);
        // A position outside the ring's numbers (a damaged file) starts the channel again at 0.
        if (pos < 0 || pos > std::numeric_limits<qint32>::max())
            pos = 0;
        state.packPos[c] = last == 0 ? 0 : pos;
    }
    return state;
}

void TPackLedger::LoadState(const QString& dbDir)
{
    const TStoredState stored = ReadStateFile(StateFileName(dbDir));
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        packPos_ = stored.packPos;
        lastPack_ = stored.lastPack;
        for (int ch = 1; ch <= MaxChannels; ++ch)
            lastRecord_[size_t(ch)] = TPackedRecord{stored.lastPack[size_t(ch)], -1};
        stateLoaded_ = true;
    }
    reconciled_ = reconcileWithTable();
    WriteLine(QStringLiteral("Pack.InitParams"));
}

bool TPackLedger::StateLoaded() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return stateLoaded_;
}

bool TPackLedger::reconcileWithTable()
{
    ChannelArray<qint64> end{};
    ChannelArray<double> last{};
    ChannelArray<int64_t> newestRecNo{};
    ChannelArray<TPackedRecord> newest{};
    newestRecNo.fill(-1);
    {
        std::lock_guard<std::recursive_mutex> lock(tableMutex_);
        if (!table_.Active())
            return false;
        std::vector<int64_t> blank;
        try {
            {
                DataLock dataLock(table_.DataSource()->Mutex());
                const TTableFields& row = table_.RowFields();
                const auto value = [&row](const char* name) {
                    const TField* f = row.FieldByName(QLatin1String(name));
                    return f ? f->Value() : TVariant();
                };
                for (int pos = 0; pos < table_.OrderCount(); ++pos) {
                    table_.ReadRow(pos);
                    int64_t ch = 0, startPos = 0, lenPos = 0;
                    double start = 0, lenTime = 0;
                    value("Chanel").ToInt64(ch);
                    value("StartPos").ToInt64(startPos);
                    value("LenPos").ToInt64(lenPos);
                    value("StartTime").ToDouble(start);
                    value("LenTime").ToDouble(lenTime);
                    // An append that a crash cut between the blank record and its contents left an empty row.
                    if (ch == 0 && startPos == 0 && lenPos == 0 && start == 0) {
                        blank.push_back(int64_t(row.RecNo));
                        continue;
                    }
                    if (!ValidChannel(int(ch)))
                        continue;
                    const auto c = size_t(ch);
                    if (lenPos > 0)
                        end[c] = std::max<qint64>(end[c], startPos + lenPos);
                    last[c] = std::max(last[c], start);
                    if (int64_t(row.RecNo) > newestRecNo[c] && std::isfinite(lenTime)) {
                        newestRecNo[c] = int64_t(row.RecNo);
                        newest[c] = TPackedRecord{start, std::llround(lenTime * 86400.0)};
                    }
                }
            }
            if (!blank.empty()) {
                table_.DataSource()->DeleteRecords(blank);
                table_.DataSource()->Flush();
                WriteLine(
                    TranslatePlural(QStringLiteral("Pack: %1 empty row of an interrupted append removed from %2|"
                                                   "Pack: %1 empty rows of an interrupted append removed from %2"),
                                    qint64(blank.size()))
                        .arg(table_.DataSource()->TableName()));
            }
        } catch (const std::exception& e) {
            report_.Report(QStringLiteral("LoadState"), QString::fromUtf8(e.what()));
            return false;
        }
    }
    std::lock_guard<std::mutex> lock(stateMutex_);
    for (int ch = 1; ch <= MaxChannels; ++ch) {
        const auto c = size_t(ch);
        if (end[c] > packPos_[c] && end[c] <= std::numeric_limits<qint32>::max())
            packPos_[c] = end[c];
        lastPack_[c] = std::max(lastPack_[c], last[c]);
        if (newestRecNo[c] >= 0)
            lastRecord_[c] = newest[c];
    }
    return true;
}

bool TPackLedger::IsLastPacked(int ch, double start, qint64 lenSeconds) const
{
    if (!ValidChannel(ch))
        return false;
    std::lock_guard<std::mutex> lock(stateMutex_);
    const TPackedRecord& last = lastRecord_[size_t(ch)];
    if (last.start <= 0 || std::abs(start - last.start) >= kOleOneSecond / 2)
        return false;
    return last.lenSeconds < 0 || std::abs(lenSeconds - last.lenSeconds) <= 1;
}

void TPackLedger::SetPacked(int ch, qint64 nextPos, double start, qint64 lenSeconds)
{
    if (!ValidChannel(ch))
        return;
    std::lock_guard<std::mutex> lock(stateMutex_);
    packPos_[size_t(ch)] = nextPos;
    lastPack_[size_t(ch)] = start;
    lastRecord_[size_t(ch)] = TPackedRecord{start, lenSeconds};
}

bool TPackLedger::SaveState(const QString& dbDir, int channels)
{
    TZnIniFile::KeyValues last, pos;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        for (int ch = 1; ch <= std::clamp(channels, 0, MaxChannels); ++ch) {
            last.append({ChnlKey(ch), TZnIniFile::DateTimeText(lastPack_[size_t(ch)])});
            pos.append({ChnlKey(ch), QString::number(packPos_[size_t(ch)])});
        }
    }
    bool ok = true;
    for (const QString& file : {DayStateFileName(dbDir), StateFileName(dbDir)}) {
        TZnIniFile ini(file, TZnIniFile::Kind::Generated);
        if (!ini.WriteSections({{LastPackSection, last}, {PackPosSection, pos}})) {
            report_.Report(QStringLiteral("SaveState"), QStringLiteral("cannot write \"%1\"").arg(file));
            ok = false;
        }
    }
    return ok;
}

qint64 TPackLedger::PackPos(int ch) const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return ValidChannel(ch) ? packPos_[size_t(ch)] : 0;
}

double TPackLedger::LastPack(int ch) const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return ValidChannel(ch) ? lastPack_[size_t(ch)] : 0;
}
