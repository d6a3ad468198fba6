#include "pack/Tfrm_SvPack.h"

#include "capture/RecordedList.h"
#include "kernel/CallLength.h"

#include "i18n/NumberLocale.h"
#include "i18n/Plural.h"
#include "config/TRegDisp.h"
#include "db/TPVXDataSource.h"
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

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

const QString PackSection = QStringLiteral("Cfg.Pack");

// The format with each "%s" replaced by the next value, in order (a value never becomes a format itself).
QString FillPercentS(const QString& format, const QStringList& values)
{
    QString out;
    int from = 0;
    int next = 0;
    for (int at = format.indexOf(QLatin1String("%s")); at >= 0; at = format.indexOf(QLatin1String("%s"), from)) {
        // QStringList::value returns an empty string past the end, so a format with more "%s" than
        // values loses the extra marks; surplus values are ignored.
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
    , own_(std::make_unique<TOwnPackParts>())
    , parts_(own_->Parts())
    , clock_(clock ? clock : &TClock::Instance())
    , report_(clock_)
    , alClkNewFiles_(nullptr, clock_)
{
    init();
}

Tfrm_SvPack::Tfrm_SvPack(TPackParts parts, QObject* parent, TClock* clock)
    : TWindowCore(QStringLiteral("frm_SvPack"),
                  TWindowBounds{.SaveVisible = true, .Width = 200, .Height = 100, .Visible = false},
                  TWindowEvents{.CompleteLoad = true, .Load = true, .Save = true}, parent)
    , parts_(parts)
    , clock_(clock ? clock : &TClock::Instance())
    , report_(clock_)
    , alClkNewFiles_(nullptr, clock_)
{
    init();
}

void Tfrm_SvPack::init()
{
    parts_.ledger.SetClock(clock_);
    connect(&parts_.ledger, &TPackLedger::TableRecovered, this, &Tfrm_SvPack::TableRecovered);

    alClkNewFiles_.SetAlarmTime(NewFilesTime);
    alClkNewFiles_.SetCheckT(800);
    alClkNewFiles_.OnAlarm = [this](TAlClock*) { NewDay(); };
    tmrCheckFree_.setInterval(60000);
    connect(&tmrCheckFree_, &QTimer::timeout, this, [this] {
        if (!clientMode())
            CheckFreeSpace();
    });
    // Records found in lists of an earlier run: what packs within a few seconds is packed before recording
    // starts; the rest stays listed (the buffers are kept) and the packing thread takes it while the channels
    // record.
    parts_.handOver.BeforeReset = [this] {
        if (clientMode())
            return;
        const bool wasRunning = PackingRunning();
        if (wasRunning)
            StopAndWaitPacking();
        const int left = PackWaiting(StartPackBudgetMs);
        if (left > 0)
            WriteLine(TranslatePlural(
                QStringLiteral("Pack: %1 records of an earlier run wait to be packed while recording goes on"), left));
        if (wasRunning)
            SwitchPackingOn();
    };
}

Tfrm_SvPack::~Tfrm_SvPack()
{
    if (PackingRunning())
        TM().StopAndWaitPacking();
    parts_.handOver.BeforeReset = nullptr;
    parts_.ledger.Close();
}

void Tfrm_SvPack::SetDataSource(TPVXDataSource* ds)
{
    parts_.ledger.SetDataSource(ds);
}

// ---- configuration ----------------------------------------------------------------------------------------

void Tfrm_SvPack::CfgLoad(TRegDisp* sender)
{
    // Without a sender or its settings the current values stay as they are.
    const TZnIniFile* ini = sender ? sender->Ini() : nullptr;
    if (!ini)
        return;
    double t = 0;
    if (TZnIniFile::ParseDateTime(
            ini->ReadString(PackSection, QStringLiteral("tm_newFiles"), QStringLiteral("00:00:01")), &t))
        NewFilesTime = FromOleDate(t).time();
    else
        NewFilesTime = QTime(0, 0, 1);
    // Only the wish is stored here; the thread starts in SwitchPackingOn.
    PackingOn = ini->ReadBool(PackSection, QStringLiteral("Start"), true);
    TicTac = ini->ReadBool(PackSection, QStringLiteral("TicTac"), false);
    // Out of range values are pulled to the nearest limit: 5 becomes 10 and 100000 becomes 60000.
    CycleTime = std::clamp(ini->ReadInteger(PackSection, QStringLiteral("Cyc_T"), 100), 10, 60000);
    // The constructor armed the alarm with the default time, so a loaded time has to be handed on.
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
                       {QStringLiteral("Cyc_T"), QString::number(CycleTime.load())}});
}

void Tfrm_SvPack::CompleteLoad()
{
    // The day comes from clock_, the same clock the alarm runs on, so table and day change agree.
    // The alarm is enabled only once today's table has been tried.
    OpenDayTable(QDateTime::fromMSecsSinceEpoch(clock_->WallMs()).date());
    alClkNewFiles_.SetEnabled(true);
    tmrCheckFree_.start();
}

// ---- the day table and the pack state ---------------------------------------------------------------------

bool Tfrm_SvPack::OpenDayTable(const QDate& day)
{
    // A client adds no rows: the database folder is another recorder's.
    if (clientMode())
        return false;
    return parts_.ledger.OpenDay(day, WorkerSettings().dbDir);
}

void Tfrm_SvPack::NewDay()
{
    // A card played faster than real time drives the days with its stream clock (PackNext), never the wall's.
    if (streamDriven())
        return;
    openNewDay(QDateTime::fromMSecsSinceEpoch(clock_->WallMs()).date());
}

void Tfrm_SvPack::openNewDay(const QDate& day)
{
    // The alarm may fire twice within its second: the second call finds the day open already.
    if (parts_.ledger.DayOpen(day))
        return;
    const QDate ended = parts_.ledger.TableDay();
    Q_EMIT NewDayStarting();
    OpenDayTable(day);
    Q_EMIT NewDayStarted(ended, day);
}

bool Tfrm_SvPack::streamDriven() const
{
    for (int source = 0; source < TClock::SourceCount; ++source)
        if (clock_->IsStreamDriven(source))
            return true;
    return false;
}

QString Tfrm_SvPack::StateFileName()
{
    return TPackLedger::StateFileName(WorkerSettings().dbDir);
}

QString Tfrm_SvPack::DayStateFileName() const
{
    return parts_.ledger.DayStateFileName(WorkerSettings().dbDir);
}

void Tfrm_SvPack::LoadState()
{
    parts_.ledger.LoadState(WorkerSettings().dbDir);
}

bool Tfrm_SvPack::SaveState()
{
    const TWorkerSettings settings = WorkerSettings();
    return parts_.ledger.SaveState(settings.dbDir, settings.channels);
}

// ---- the thread -------------------------------------------------------------------------------------------

void Tfrm_SvPack::SwitchPackingOn()
{
    PackingOn = true;
    if (PackingRunning())
        return;
    // Cleared before the start, or the value left by an earlier run would end the wait below at
    // once.
    threadReady_ = false;
    const bool started = TM().StartPacking([this] {
        try {
            TPackThr(this).Run();
        } catch (const std::exception& e) {
            ShowErrorAndJournal(QStringLiteral("TPackThr"), QString::fromUtf8(e.what()));
        }
        // Set at the end as well, so that a thread which ends or fails early does not hold up the
        // start for the full five seconds.
        threadReady_ = true;
    });
    // The thread has announced itself and read the state before the start goes on (the journal then tells the
    // start in order, and a state file replaced right after this is read again by LoadState, not raced).
    QElapsedTimer timer;
    timer.start();
    // Messages are still handled during the wait. After five seconds the start goes on without the
    // thread's answer.
    while (started && !threadReady_ && timer.elapsed() < 5000)
        PauseWithMessages(2);
}

void Tfrm_SvPack::ThreadReady()
{
    threadReady_ = true;
}

void Tfrm_SvPack::StopPackingAndClose()
{
    PackingOn = false;
    if (PackingRunning())
        StopAndWaitPacking();
    else
        TM().StopPacking();
    parts_.ledger.Close();
}

// Goes by the flag, not by the thread: when packing is wanted but the thread has already ended,
// the first call only clears the flag and the next one starts the thread.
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

bool Tfrm_SvPack::InRetryPause(int ch) const
{
    const qint64 now = clock_->WallMs();
    if (ch >= 1 && ch <= MaxChannels)
        return now < retryAfterMs_[size_t(ch)].load();
    return std::any_of(retryAfterMs_.begin() + 1, retryAfterMs_.end(),
                       [now](const std::atomic<qint64>& after) { return now < after.load(); });
}

void Tfrm_SvPack::SetUpPacker(TWavPack& packer)
{
    // The form's design values (the packer's own defaults are those of a plain file).
    packer.BlockSize = 65536;
    packer.src_CBRec = 1024;
    packer.src_CBSize = 1024;
    // Must stay 1024: PackNext converts between ring positions and bytes with that factor.
    packer.smp_CBRec = 1024;
    packer.smp_CBSize = 1024;
    packer.src_Freq = 8000;
    packer.smp_Freq = 0;
}

int Tfrm_SvPack::PackWaiting(int budgetMs)
{
    if (!parts_.ledger.StateLoaded())
        LoadState();
    const TWorkerSettings settings = WorkerSettings();
    TWavPack packer;
    SetUpPacker(packer);
    QElapsedTimer timer;
    timer.start();
    for (int ch = 1; ch <= MaxChannels && timer.elapsed() < budgetMs; ++ch) {
        TPackResult r = TPackResult::Packed;
        while (timer.elapsed() < budgetMs && (r == TPackResult::Packed || r == TPackResult::Dropped))
            r = PackNext(ch, packer, settings);
    }
    return parts_.handOver.WaitingTotal();
}

void Tfrm_SvPack::Shutdown(int budgetMs)
{
    const bool client = clientMode();
    if (!client && PackingOn && PackingRunning()) {
        // The thread packs what was listed until the lists are empty or the time is up.
        QElapsedTimer timer;
        timer.start();
        while (parts_.handOver.WaitingTotal() > 0 && timer.elapsed() < budgetMs && PackingRunning())
            PauseWithMessages(50);
    }
    StopAndWaitPacking();
    if (client)
        return;
    const int left = parts_.handOver.WaitingTotal();
    if (left > 0)
        WriteLine(TranslatePlural(
            QStringLiteral("Pack: %1 record waits for the next start|Pack: %1 records wait for the next start"), left));
    parts_.handOver.DeleteBuffers(true);
}

// ---- one record -------------------------------------------------------------------------------------------

void Tfrm_SvPack::consume(const THandedRecord& record)
{
    QString error;
    if (!parts_.handOver.Take(record.channel, record.index, &error) && !error.isEmpty())
        report_.Report(QStringLiteral("Chnl=%1 Recorded list").arg(record.channel), error);
}

void Tfrm_SvPack::dropOverwritten(const THandedRecord& record)
{
    WriteLine(Dict()
                  .Translate(QStringLiteral("Pack: record %1 of channel %2 (%3, %4 s) was written over in \"%5\" "
                                            "before it could be packed; it is dropped"))
                  .arg(record.index)
                  .arg(record.channel)
                  .arg(record.entry.startTime.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")))
                  .arg(record.entry.lenSeconds)
                  .arg(record.bufPath));
    consume(record);
}

void Tfrm_SvPack::GiveTableTurn()
{
    parts_.ledger.GiveTableTurn();
}

Tfrm_SvPack::TPackResult Tfrm_SvPack::PackNext(int ch, TWavPack& packer, const TWorkerSettings& run)
{
    THandedRecord r;
    if (!parts_.handOver.Peek(ch, r))
        return TPackResult::Nothing;
    const auto c = size_t(ch);
    // One consistent copy: the settings dialog may change the channel while this record packs.
    const TChannelPackSettings settings = ChannelPackSettings(ch);
    if (r.entry.size <= 0 || clientMode() || r.entry.lenSeconds < qint64(settings.minSeconds)) {
        consume(r);
        return TPackResult::Dropped;
    }
    const double start = ToOleDate(r.entry.startTime);
    // Packed already: the run ended after its row was flushed and before the record was taken. It is known by
    // itself (its start and length against the channel's last appended row, or the state's last record), never
    // by the newest start of the table: a card played faster than real time lists earlier starts after later
    // ones. The day table is opened first: its rows tell which record was packed last.
    parts_.ledger.MeetTable(run.dbDir);
    if (parts_.ledger.IsLastPacked(ch, start, r.entry.lenSeconds)) {
        consume(r);
        return TPackResult::Dropped;
    }
    if (parts_.handOver.Overwritten(ch, r.index)) {
        dropOverwritten(r);
        return TPackResult::Dropped;
    }
    // Where the record lies in its buffer file: it never crosses the end of the ring, so it is read as one
    // stretch of the file from its offset.
    const qint64 offset = r.ringSize > 0 ? r.entry.pos % r.ringSize : r.entry.pos;
    const qint64 bufSize = QFileInfo(r.bufPath).size();
    if (!RecordedList::HasSound(r.entry) || offset + r.entry.size > bufSize) {
        report_.Report(QStringLiteral("Chnl=%1 Recorded list").arg(ch),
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
            report_.Report(
                QStringLiteral("Chnl=%1 Packed ring").arg(ch),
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
        report_.Report(QStringLiteral("Chnl=%1 WP.Start").arg(ch), packer.LastError);
        consume(r);
        return TPackResult::Dropped;
    }
    Q_EMIT StatusText(Dict().Translate(QStringLiteral("Packing "))
                      + QLocale().toString(r.entry.startTime, QLocale::ShortFormat)
                      + Dict().Translate(QStringLiteral(" C"))
                      + QStringLiteral("=%1 [%2]").arg(ch).arg(CallLengthText(r.entry.lenSeconds)));
    bool stored = true;
    do {
        if (!packer.LoadNextBlock()) {
            report_.Report(QStringLiteral("Chnl=%1 WP.LoadNextBlock").arg(ch), packer.LastError);
            break;
        }
        packer.PackBlock();
        if (!packer.Append()) {
            report_.Report(QStringLiteral("Chnl=%1 WP.Append").arg(ch), packer.LastError);
            stored = false;
            break;
        }
    } while (!packer.IsLastBlock());
    if (!stored) {
        retryAfterMs_[c] = clock_->WallMs() + RetryDelayMs;
        return TPackResult::Retry;
    }
    // Read whole only if the writer had not come round to it by the end of the reading.
    if (parts_.handOver.Overwritten(ch, r.index)) {
        dropOverwritten(r);
        return TPackResult::Dropped;
    }
    const qint64 lenPos = packer.RecordBytes / 1024;
    if (lenPos <= 0) {
        report_.Report(QStringLiteral("Chnl=%1 WP.Done").arg(ch),
                       QStringLiteral("no block of record %1 was packed").arg(r.index));
        consume(r);
        return TPackResult::Dropped;
    }
    // In fast mode the stream clock is the day's clock: a record that ends on a later day than the open table's
    // opens that day's table, as the new-day alarm does in real time.
    if (streamDriven()) {
        const QDate day = r.entry.startTime.addSecs(r.entry.lenSeconds).date();
        if (day.isValid() && day > parts_.ledger.TableDay())
            openNewDay(day);
    }
    QString error;
    if (!parts_.ledger.AppendRow(ch, r, packPos, lenPos, run.dbDir, &error)) {
        report_.Report(QStringLiteral("Chnl=%1 AddRow").arg(ch), error);
        retryAfterMs_[c] = clock_->WallMs() + RetryDelayMs;
        return TPackResult::Retry;
    }
    parts_.ledger.SetPacked(ch, packer.TargetPos / 1024, start, r.entry.lenSeconds);
    parts_.ledger.SaveState(run.dbDir, run.channels);
    consume(r);
    if (r.listedMs >= 0)
        packLatency_.Observe(double(THandOver::ListedNowMs() - r.listedMs) / 1000.0);
    Q_EMIT RowAdded();
    if (TicTac)
        Q_EMIT PackingEndBeep();
    return TPackResult::Packed;
}

// ---- free space -------------------------------------------------------------------------------------------

QStringList Tfrm_SvPack::CheckFreeSpace()
{
    QStringList texts;
    const int channels = WorkerSettings().channels;
    for (int ch = 1; ch <= channels; ++ch) {
        const TChannelPackSettings settings = ChannelPackSettings(ch);
        const QString& ring = settings.ring;
        const double needBytes = double(settings.ringRecords) * 1024.0 - double(QFileInfo(ring).size())
            + double(parts_.handOver.RingSize(ch));
        const double needMB = needBytes / 1048576.0 + 10.0;
        const QString folder = QFileInfo(ring).absolutePath();
        const double freeMB = FreeSpaceOf ? FreeSpaceOf(folder) : -1;
        if (freeMB >= 0 && freeMB < needMB) {
            const QString message = Dict().Translate(QStringLiteral(" Channel-")) + QString::number(ch)
                + QStringLiteral("\n\n")
                + FillPercentS(Dict().Translate(QStringLiteral("Insufficient space on disk \"%s\" ( %s MB)!!! %s")),
                               {MountPointOf ? MountPointOf(folder) : DriveRoot(folder),
                                NumberLocale().toString(needMB - freeMB, 'f', 1), QStringLiteral("\n")})
                + Dict().Translate(QStringLiteral("Change size of buffers or free disk space."));
            texts << message;
            WriteLine(QString(message).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified());
        }
    }
    // One box for the whole check: the channels short of room on a volume are read together.
    if (!texts.isEmpty())
        Q_EMIT SpaceWarning(ProductName(), texts.join(QStringLiteral("\n\n")));
    return texts;
}
