#include "pack/Tfrm_SvPack.h"

#include "config/TRegDisp.h"
#include "db/DbErrors.h"
#include "db/TField.h"
#include "db/TPVXDataSource.h"
#include "db/TableTriple.h"
#include "i18n/TDict.h"
#include "pack/TPackThr.h"
#include "pack/TWavPack.h"
#include "platform/Product.h"
#include "platform/clock/TClock.h"
#include "kernel/Journal.h"
#include "kernel/Kernel.h"
#include "kernel/OleDate.h"
#include "kernel/TCFile.h"
#include "kernel/TZnIniFile.h"
#include "kernel/ErrorNotifier.h"
#include "kernel/TTM.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

const QString PackSection = QStringLiteral("Cfg.Pack");
const QString LastPackSection = QStringLiteral("lastPack");
const QString PackPosSection = QStringLiteral("packPos");

// The same failure is reported again only after this long (a full disk is retried every few seconds).
constexpr qint64 ReportRepeatMs = 60000;

QString ChnlKey(int ch)
{
    return QStringLiteral("Chnl%1").arg(ch);
}

bool ValidChannel(int ch)
{
    return ch >= 1 && ch <= MaxChannels;
}

QString LengthText(qint64 seconds)
{
    const qint64 s = std::max<qint64>(0, seconds);
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

// The format with each "%s" replaced by the next value, in order (a value never becomes a format itself).
QString FillPercentS(const QString& format, const QStringList& values)
{
    QString out;
    int from = 0;
    int next = 0;
    for (int at = format.indexOf(QLatin1String("%s")); at >= 0; at = format.indexOf(QLatin1String("%s"), from)) {
        out += format.mid(from, at - from) + values.value(next++);
        from = at + 2;
    }
    return out + format.mid(from);
}

} // namespace

Tfrm_SvPack::Tfrm_SvPack(QObject* parent, TClock* clock)
    : TWindowCore(QStringLiteral("frm_SvPack"),
                  TWindowBounds{.SaveVisible = true, .Width = 200, .Height = 100, .Visible = false},
                  TWindowEvents{.CompleteLoad = true, .Load = true, .Save = true}, parent)
    , clock_(clock ? clock : &TClock::Instance())
    , alClkNewFiles_(nullptr, clock_)
{
    tbl_Pack.DirSafe = QStringLiteral("Safe/");
    tbl_Pack.DirReAnim = QStringLiteral("ReAnim/");
    tbl_Pack.Copy1_T = 10;
    tbl_Pack.Copy2_N = 100;
    tbl_Pack.Copy1_On = true;
    tbl_Pack.Copy2_On = false;
    tbl_Pack.ZnCopy1 = [](TZnEdTbl* t) {
        WriteLine(Dict().Translate(QStringLiteral("Copy-1 DB: ")) + t->DataSource()->TableName());
    };
    tbl_Pack.ZnCopy2 = [](TZnEdTbl* t) {
        WriteLine(Dict().Translate(QStringLiteral("Copy-2 DB: ")) + t->DataSource()->TableName());
    };
    tbl_Pack.ZnRest0 = [this](TZnEdTbl* t) { Q_EMIT TableRecovered(0, t->DataSource()->TableName()); };
    tbl_Pack.ZnRest1 = [this](TZnEdTbl* t) { Q_EMIT TableRecovered(1, t->DataSource()->TableName()); };
    tbl_Pack.ZnRest2 = [this](TZnEdTbl* t) { Q_EMIT TableRecovered(2, t->DataSource()->TableName()); };
    tbl_Pack.ZnMapRebuilt = [](TZnEdTbl* t) { WriteLine(TZnEdTbl::MapRebuiltText(t->DataSource()->TableName())); };
    tbl_Pack.ZnNewTable = [](TZnEdTbl* t) {
        ShowErrorAndJournal(QStringLiteral("OpenDay"), TZnEdTbl::NewTableText(t->DataSource()->TableName()));
    };

    alClkNewFiles_.SetAlarmTime(NewFilesTime);
    alClkNewFiles_.SetCheckT(800);
    alClkNewFiles_.OnAlarm = [this](TAlClock*) { NewDay(); };
    tmrCheckFree_.setInterval(60000);
    connect(&tmrCheckFree_, &QTimer::timeout, this, [this] {
        if (!(ClientMode && ClientMode()))
            CheckFreeSpace();
    });
    // Records found in lists of an earlier run are packed before their buffers are reset.
    handOver_.BeforeReset = [this] {
        if (ClientMode && ClientMode())
            return;
        const bool wasRunning = PackingRunning();
        if (wasRunning)
            StopAndWaitPacking();
        const int left = PackWaiting(60000);
        if (left > 0)
            WriteLine(QStringLiteral("Pack: %1 records of an earlier run could not be packed").arg(left));
        if (wasRunning)
            SwitchPackingOn();
    };
}

Tfrm_SvPack::~Tfrm_SvPack()
{
    if (PackingRunning())
        TM().StopAndWaitPacking();
    tbl_Pack.Close();
}

void Tfrm_SvPack::SetDataSource(TPVXDataSource* ds)
{
    std::lock_guard<std::recursive_mutex> lock(tableMutex_);
    tbl_Pack.Close();
    tbl_Pack.SetDataSource(ds);
    if (ds)
        ds->Notice = [](const QString& text) { ShowErrorAndJournal(QStringLiteral("DayTable"), text); };
}

// ---- configuration ----------------------------------------------------------------------------------------

void Tfrm_SvPack::CfgLoad(TRegDisp* sender)
{
    const TZnIniFile* ini = sender ? sender->Ini() : nullptr;
    if (!ini)
        return;
    double t = 0;
    if (TZnIniFile::ParseDateTime(
            ini->ReadString(PackSection, QStringLiteral("tm_newFiles"), QStringLiteral("00:00:01")), &t))
        NewFilesTime = FromOleDate(t).time();
    else
        NewFilesTime = QTime(0, 0, 1);
    PackingOn = ini->ReadBool(PackSection, QStringLiteral("Start"), true);
    TicTac = ini->ReadBool(PackSection, QStringLiteral("TicTac"), false);
    CycleTime = std::clamp(ini->ReadInteger(PackSection, QStringLiteral("Cyc_T"), 100), 10, 60000);
    alClkNewFiles_.SetAlarmTime(NewFilesTime);
}

void Tfrm_SvPack::CfgSave(TRegDisp* sender)
{
    TZnIniFile* ini = sender ? sender->Ini() : nullptr;
    if (!ini)
        return;
    ini->WriteStrings(PackSection,
                      {{QStringLiteral("tm_newFiles"), NewFilesTime.toString(QStringLiteral("hh:mm:ss"))},
                       {QStringLiteral("Start"), PackingOn ? QStringLiteral("1") : QStringLiteral("0")},
                       {QStringLiteral("TicTac"), TicTac ? QStringLiteral("1") : QStringLiteral("0")},
                       {QStringLiteral("Cyc_T"), QString::number(CycleTime)}});
}

void Tfrm_SvPack::CompleteLoad()
{
    OpenDayTable(QDateTime::fromMSecsSinceEpoch(clock_->WallMs()).date());
    alClkNewFiles_.SetEnabled(true);
    tmrCheckFree_.start();
}

// ---- the day table ----------------------------------------------------------------------------------------

bool Tfrm_SvPack::OpenDayTable(const QDate& day)
{
    std::lock_guard<std::recursive_mutex> lock(tableMutex_);
    TPVXDataSource* ds = tbl_Pack.DataSource();
    // A client adds no rows: the database folder is another recorder's.
    if (!ds || (ClientMode && ClientMode()))
        return false;
    try {
        tbl_Pack.Close();
        ds->SetActive(false);
        ds->SetDatabaseName(Cfg.DB_Dir);
        QDir().mkpath(Cfg.DB_Dir);
        if (!tbl_Pack.OpenDay(true, day))
            return false;
        tableDay_ = day;
        return true;
    } catch (const std::exception& e) {
        report(QStringLiteral("OpenDay"), QString::fromUtf8(e.what()));
        tableDay_ = day;
        return false;
    }
}

QDate Tfrm_SvPack::TableDay() const
{
    std::lock_guard<std::recursive_mutex> lock(tableMutex_);
    return tableDay_;
}

void Tfrm_SvPack::NewDay()
{
    const QDate today = QDateTime::fromMSecsSinceEpoch(clock_->WallMs()).date();
    QDate ended;
    {
        std::lock_guard<std::recursive_mutex> lock(tableMutex_);
        // The alarm may fire twice within its second: the second call finds the day open already.
        if (tableDay_ == today && tbl_Pack.Active())
            return;
        ended = tableDay_;
    }
    Q_EMIT NewDayStarting();
    OpenDayTable(today);
    Q_EMIT NewDayStarted(ended, today);
}

// ---- pack state -------------------------------------------------------------------------------------------

QString Tfrm_SvPack::StateFileName()
{
    return Cfg.DB_Dir + QStringLiteral("Pack.PAR");
}

QString Tfrm_SvPack::DayStateFileName() const
{
    const QDate day = TableDay();
    return Cfg.DB_Dir + TableTriple::BaseName(TZnEdTbl::DayTableName(day.isValid() ? day : QDate::currentDate()))
        + QStringLiteral(".PAR");
}

Tfrm_SvPack::TStoredState Tfrm_SvPack::ReadStateFile(const QString& file)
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

void Tfrm_SvPack::LoadState()
{
    const TStoredState stored = ReadStateFile(StateFileName());
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        packPos_ = stored.packPos;
        lastPack_ = stored.lastPack;
        stateLoaded_ = true;
    }
    reconcileWithTable();
    WriteLine(QStringLiteral("Pack.InitParams"));
}

void Tfrm_SvPack::reconcileWithTable()
{
    // A state file that is lost, damaged or older than the table (a crash between the row and the state) must
    // never send a channel back over sound that rows of the open day still point to.
    ChannelArray<qint64> end{};
    ChannelArray<double> last{};
    {
        std::lock_guard<std::recursive_mutex> lock(tableMutex_);
        if (!tbl_Pack.Active())
            return;
        std::vector<int64_t> blank;
        try {
            {
                DataLock dataLock(tbl_Pack.DataSource()->Mutex());
                const TTableFields& row = tbl_Pack.RowFields();
                const auto value = [&row](const char* name) {
                    const TField* f = row.FieldByName(QLatin1String(name));
                    return f ? f->Value() : TVariant();
                };
                for (int pos = 0; pos < tbl_Pack.OrderCount(); ++pos) {
                    tbl_Pack.ReadRow(pos);
                    int64_t ch = 0, startPos = 0, lenPos = 0;
                    double start = 0;
                    value("Chanel").ToInt64(ch);
                    value("StartPos").ToInt64(startPos);
                    value("LenPos").ToInt64(lenPos);
                    value("StartTime").ToDouble(start);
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
                }
            }
            if (!blank.empty()) {
                tbl_Pack.DataSource()->DeleteRecords(blank);
                tbl_Pack.DataSource()->Flush();
                WriteLine(QStringLiteral("Pack: %1 empty rows of an interrupted append removed from %2")
                              .arg(blank.size())
                              .arg(tbl_Pack.DataSource()->TableName()));
            }
        } catch (const std::exception& e) {
            report(QStringLiteral("LoadState"), QString::fromUtf8(e.what()));
            return;
        }
    }
    std::lock_guard<std::mutex> lock(stateMutex_);
    for (int ch = 1; ch <= MaxChannels; ++ch) {
        const auto c = size_t(ch);
        if (end[c] > packPos_[c] && end[c] <= std::numeric_limits<qint32>::max())
            packPos_[c] = end[c];
        lastPack_[c] = std::max(lastPack_[c], last[c]);
    }
}

bool Tfrm_SvPack::SaveState()
{
    TZnIniFile::KeyValues last, pos;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        for (int ch = 1; ch <= std::clamp(Cfg.nChnl, 0, MaxChannels); ++ch) {
            last.append({ChnlKey(ch), TZnIniFile::DateTimeText(lastPack_[size_t(ch)])});
            pos.append({ChnlKey(ch), QString::number(packPos_[size_t(ch)])});
        }
    }
    bool ok = true;
    for (const QString& file : {DayStateFileName(), StateFileName()}) {
        TZnIniFile ini(file, TZnIniFile::Kind::Generated);
        if (!ini.WriteSections({{LastPackSection, last}, {PackPosSection, pos}})) {
            report(QStringLiteral("SaveState"), QStringLiteral("cannot write \"%1\"").arg(file));
            ok = false;
        }
    }
    return ok;
}

qint64 Tfrm_SvPack::PackPos(int ch) const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return ValidChannel(ch) ? packPos_[size_t(ch)] : 0;
}

double Tfrm_SvPack::LastPack(int ch) const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return ValidChannel(ch) ? lastPack_[size_t(ch)] : 0;
}

// ---- the thread -------------------------------------------------------------------------------------------

void Tfrm_SvPack::SwitchPackingOn()
{
    PackingOn = true;
    if (PackingRunning())
        return;
    threadReady_ = false;
    const bool started = TM().StartPacking([this] {
        try {
            TPackThr(this).Run();
        } catch (const std::exception& e) {
            ShowErrorAndJournal(QStringLiteral("TPackThr"), QString::fromUtf8(e.what()));
        }
        threadReady_ = true;
    });
    // The thread has announced itself and read the state before the start goes on (the journal then tells the
    // start in order, and a state file replaced right after this is read again by LoadState, not raced).
    QElapsedTimer timer;
    timer.start();
    while (started && !threadReady_ && timer.elapsed() < 5000)
        PauseWithMessages(2);
}

void Tfrm_SvPack::ThreadReady()
{
    threadReady_ = true;
}

void Tfrm_SvPack::TogglePacking()
{
    if (PackingOn) {
        PackingOn = false;
        TM().StopPacking();
    } else {
        SwitchPackingOn();
    }
}

bool Tfrm_SvPack::PackingRunning() const
{
    return TM().Running(TWorkerKind::Packing);
}

void Tfrm_SvPack::StopAndWaitPacking()
{
    TM().StopAndWaitPacking();
}

bool Tfrm_SvPack::InRetryPause() const
{
    return clock_->WallMs() < retryAfterMs_.load();
}

void Tfrm_SvPack::SetUpPacker(TWavPack& packer)
{
    // The form's design values (the packer's own defaults are those of a plain file).
    packer.BlockSize = 65536;
    packer.src_CBRec = 1024;
    packer.src_CBSize = 1024;
    packer.smp_CBRec = 1024;
    packer.smp_CBSize = 1024;
    packer.src_Freq = 8000;
    packer.smp_Freq = 0;
}

int Tfrm_SvPack::PackWaiting(int budgetMs)
{
    if (!stateLoaded_)
        LoadState();
    TWavPack packer;
    SetUpPacker(packer);
    QElapsedTimer timer;
    timer.start();
    for (int ch = 1; ch <= MaxChannels && timer.elapsed() < budgetMs; ++ch) {
        TPackResult r = TPackResult::Packed;
        while (timer.elapsed() < budgetMs && (r == TPackResult::Packed || r == TPackResult::Dropped))
            r = PackNext(ch, packer);
    }
    return handOver_.WaitingTotal();
}

void Tfrm_SvPack::Shutdown(int budgetMs)
{
    const bool clientMode = ClientMode && ClientMode();
    if (!clientMode && PackingOn && PackingRunning()) {
        // The thread packs what was listed until the lists are empty or the time is up.
        QElapsedTimer timer;
        timer.start();
        while (handOver_.WaitingTotal() > 0 && timer.elapsed() < budgetMs && PackingRunning())
            PauseWithMessages(50);
    }
    StopAndWaitPacking();
    if (clientMode)
        return;
    const int left = handOver_.WaitingTotal();
    if (left > 0)
        WriteLine(QStringLiteral("Pack: %1 records wait for the next start").arg(left));
    handOver_.DeleteBuffers(true);
}

// ---- one record -------------------------------------------------------------------------------------------

void Tfrm_SvPack::report(const QString& step, const QString& details)
{
    const qint64 now = clock_->WallMs();
    {
        std::lock_guard<std::mutex> lock(reportMutex_);
        const QString key = step + QLatin1Char('\n') + details;
        const auto it = lastReportMs_.constFind(key);
        if (it != lastReportMs_.constEnd() && now - it.value() < ReportRepeatMs && now >= it.value())
            return;
        lastReportMs_.insert(key, now);
    }
    ShowErrorAndJournal(step, details);
}

void Tfrm_SvPack::consume(const THandedRecord& record)
{
    QString error;
    if (!handOver_.Take(record.channel, record.index, &error) && !error.isEmpty())
        report(QStringLiteral("Chnl=%1 Recorded list").arg(record.channel), error);
}

bool Tfrm_SvPack::appendRow(int ch, const THandedRecord& record, qint64 startPos, qint64 lenPos, QString* error)
{
    std::lock_guard<std::recursive_mutex> lock(tableMutex_);
    TPVXDataSource* ds = tbl_Pack.DataSource();
    if (!ds) {
        *error = QStringLiteral("no database");
        return false;
    }
    if (!tbl_Pack.Active()
        && !OpenDayTable(tableDay_.isValid() ? tableDay_ : QDateTime::fromMSecsSinceEpoch(clock_->WallMs()).date())) {
        *error = QStringLiteral("the day table \"%1\" does not open").arg(ds->TableName());
        return false;
    }
    int64_t added = -1;
    try {
        ds->YieldTurn(); // between two rows: a change that waits for the table goes first
        ds->BeginAppend();
        try {
            DataLock dataLock(ds->Mutex());
            tbl_Pack.Append();
            added = tbl_Pack.Fields().RecNo;
            tbl_Pack.SetFieldValue(QStringLiteral("Chanel"), TVariant(int32_t(ch)));
            tbl_Pack.SetFieldValue(QStringLiteral("StartTime"), TVariant(ToOleDate(record.entry.startTime)));
            tbl_Pack.SetFieldValue(QStringLiteral("LenTime"), TVariant(double(record.entry.lenSeconds) / 86400.0));
            tbl_Pack.SetFieldValue(QStringLiteral("StartPos"), TVariant(int32_t(startPos)));
            tbl_Pack.SetFieldValue(QStringLiteral("LenPos"), TVariant(int32_t(lenPos)));
            tbl_Pack.SetFieldValue(QStringLiteral("TelNo"), TVariant(QString()));
            tbl_Pack.Post();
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
    return true;
}

void Tfrm_SvPack::GiveTableTurn()
{
    std::lock_guard<std::recursive_mutex> lock(tableMutex_);
    TPVXDataSource* ds = tbl_Pack.DataSource();
    try {
        if (ds && tbl_Pack.Active())
            ds->YieldTurn();
    } catch (const std::exception& e) {
        report(QStringLiteral("DayTable"), QString::fromUtf8(e.what()));
    }
}

Tfrm_SvPack::TPackResult Tfrm_SvPack::PackNext(int ch, TWavPack& packer)
{
    THandedRecord r;
    if (!handOver_.Peek(ch, r))
        return TPackResult::Nothing;
    const auto c = size_t(ch);
    // One consistent copy: the settings dialog may change the channel while this record packs.
    const TChannelPackSettings settings = ChannelPackSettings(ch);
    if (r.entry.size <= 0 || (ClientMode && ClientMode()) || r.entry.lenSeconds < qint64(settings.minSeconds)) {
        consume(r);
        return TPackResult::Dropped;
    }
    const double start = ToOleDate(r.entry.startTime);
    // Packed already: the run ended after the state was saved and before the record was taken. (Only that
    // record has exactly the last packed start: the next record of a channel starts where the previous one
    // ended, and a card played faster than real time may well list times before it.)
    if (LastPack(ch) > 0 && std::abs(start - LastPack(ch)) < kOleOneSecond / 2) {
        consume(r);
        return TPackResult::Dropped;
    }
    // Where the record lies in its buffer file: it never crosses the end of the ring, so it is read as one
    // stretch of the file from its offset.
    const qint64 offset = r.ringSize > 0 ? r.entry.pos % r.ringSize : r.entry.pos;
    const qint64 bufSize = QFileInfo(r.bufPath).size();
    if (r.entry.pos < 0 || offset + r.entry.size > bufSize) {
        report(QStringLiteral("Chnl=%1 Recorded list").arg(ch),
               QStringLiteral("record %1 (position %2, %3 bytes) lies outside \"%4\" (%5 bytes); it is dropped")
                   .arg(r.index)
                   .arg(r.entry.pos)
                   .arg(r.entry.size)
                   .arg(r.bufPath)
                   .arg(bufSize));
        consume(r);
        return TPackResult::Dropped;
    }
    const QString& ring = settings.ring;
    const qint64 ringRecords = settings.ringRecords;
    const qint64 ringFile = QFileInfo(ring).size();
    if (ringFile > ringRecords * 1024) {
        if (!ringSizeReported_[c])
            report(QStringLiteral("Chnl=%1 Packed ring").arg(ch),
                   QStringLiteral(
                       "\"%1\" holds %2 bytes, more than its ring of %3 records: only the first %4 bytes are used")
                       .arg(ring)
                       .arg(ringFile)
                       .arg(ringRecords)
                       .arg(ringRecords * 1024));
        ringSizeReported_[c] = true;
    }
    const qint64 packPos = PackPos(ch);
    if (!packer.Start(r.bufPath, 0, offset, r.entry.size, 0, ring, packPos * 1024, settings.quality, settings.echo,
                      settings.amplitude, ringRecords, settings.method)) {
        report(QStringLiteral("Chnl=%1 WP.Start").arg(ch), packer.LastError);
        consume(r);
        return TPackResult::Dropped;
    }
    Q_EMIT StatusText(Dict().Translate(QStringLiteral("Packing "))
                      + QLocale().toString(r.entry.startTime, QLocale::ShortFormat)
                      + Dict().Translate(QStringLiteral(" C"))
                      + QStringLiteral("=%1 [%2]").arg(ch).arg(LengthText(r.entry.lenSeconds)));
    bool stored = true;
    do {
        if (!packer.LoadNextBlock()) {
            report(QStringLiteral("Chnl=%1 WP.LoadNextBlock").arg(ch), packer.LastError);
            break;
        }
        packer.PackBlock();
        if (!packer.Append()) {
            report(QStringLiteral("Chnl=%1 WP.Append").arg(ch), packer.LastError);
            stored = false;
            break;
        }
    } while (!packer.IsLastBlock());
    if (!stored) {
        retryAfterMs_ = clock_->WallMs() + RetryDelayMs;
        return TPackResult::Retry;
    }
    const qint64 lenPos = packer.RecordBytes / 1024;
    if (lenPos <= 0) {
        report(QStringLiteral("Chnl=%1 WP.Done").arg(ch),
               QStringLiteral("no block of record %1 was packed").arg(r.index));
        consume(r);
        return TPackResult::Dropped;
    }
    QString error;
    if (!appendRow(ch, r, packPos, lenPos, &error)) {
        report(QStringLiteral("Chnl=%1 AddRow").arg(ch), error);
        retryAfterMs_ = clock_->WallMs() + RetryDelayMs;
        return TPackResult::Retry;
    }
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        packPos_[c] = packer.TargetPos / 1024;
        lastPack_[c] = start;
    }
    SaveState();
    consume(r);
    Q_EMIT RowAdded();
    return TPackResult::Packed;
}

// ---- free space -------------------------------------------------------------------------------------------

QStringList Tfrm_SvPack::CheckFreeSpace()
{
    QStringList texts;
    for (int ch = 1; ch <= std::clamp(Cfg.nChnl, 0, MaxChannels); ++ch) {
        const auto c = size_t(ch);
        const QString ring = Cfg.smpCBPath[c];
        const double needBytes =
            double(Cfg.smpCBRecs[c]) * 1024.0 - double(QFileInfo(ring).size()) + double(handOver_.RingSize(ch));
        const double needMB = needBytes / 1048576.0 + 10.0;
        const QString folder = QFileInfo(ring).absolutePath();
        const double freeMB = TCFile::FreeSpaceMB(folder);
        if (freeMB >= 0 && freeMB < needMB) {
            const QString message = Dict().Translate(QStringLiteral(" Channel-")) + QString::number(ch)
                + QStringLiteral("\n\n")
                + FillPercentS(Dict().Translate(QStringLiteral("Insufficient space on disk \"%s\" ( %s MB)!!! %s")),
                               {DriveRoot(folder), QString::number(needMB - freeMB, 'f', 1), QStringLiteral("\n")})
                + Dict().Translate(QStringLiteral("Change size of buffers or free disk space."));
            texts << message;
            WriteLine(QString(message).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified());
            Q_EMIT SpaceWarning(ProductName(), message);
        }
    }
    return texts;
}
