/*
 * Runs the player window: a series of files or packed recordings, opened one after the other and
 * played through one engine. PlayFolder and PlayRecords fill the series, PlayNext and PlayPrevious
 * choose an item, and OpenCurrent opens its source, sets the track and calls Play. While a record
 * plays, Tick polls the engine and passes the position to TrackChanged, which goes on to the next
 * item at the end of the track. Track positions are milliseconds, and SeriesIndex stands one past
 * the item that opened.
 */
#include "player/Tfrm_SvPlr.h"

#include "kernel/CallLength.h"

#include "config/TRegDisp.h"
#include "db/TPVXGridModel.h"
#include "i18n/TDict.h"
#include "player/Oscillogram.h"
#include "player/PlayPosition.h"
#include "player/RecordFileName.h"
#include "player/TSndfileSource.h"
#include "kernel/Kernel.h"
#include "kernel/OleDate.h"
#include "kernel/TZnIniFile.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

const QString SettingsSection = QStringLiteral("Cfg.Player");

// The start of a record as the database window's grid shows it.
QString tr8(const char* text)
{
    return Dict().Translate(QString::fromUtf8(text));
}

// "hh:mm:ss" of a span in milliseconds.
QString SpanText(qint64 ms)
{
    // A negative span counts as 0, and a part of a second is dropped: 3725900 ms gives 01:02:05.
    const qint64 s = qMax<qint64>(0, ms) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

Tfrm_SvPlr::Tfrm_SvPlr(QObject* parent)
    : TWindowCore(
        QStringLiteral("frm_SvPlr"),
        TWindowBounds{.SavePos = true, .Left = 200, .Top = 200, .Width = 560, .Height = 250, .Visible = false},
        TWindowEvents{.Dflt = true, .Load = true, .Save = true}, parent)
{
    timer_.setInterval(TimerMs);
    // The timer runs from Play to Stop only.
    connect(&timer_, &QTimer::timeout, this, &Tfrm_SvPlr::Tick);
}

TPlayEngine& Tfrm_SvPlr::Engine()
{
    // The output thread starts with the first sound played.
    if (!engine_) {
        // The output thread makes the device: it gets copies of the settings of this moment.
        engine_ = std::make_unique<TPlayEngine>([factory = deviceFactory_, device = PlayDevice] {
            return factory ? factory() : MakePlaybackDevice(device);
        });
        // A volume or speed set before there was an engine is handed over here.
        engine_->SetVolume(Volume);
        engine_->SetSpeed(Speed);
    }
    return *engine_;
}

Tfrm_SvPlr::~Tfrm_SvPlr()
{
    engine_.reset(); // the output thread ends before the source goes
}

void Tfrm_SvPlr::CfgLoad(TRegDisp* sender)
{
    if (const TZnIniFile* ini = sender->Ini()) {
        PlayDevice = ini->ReadString(SettingsSection, QStringLiteral("PlayDevice"), QStringLiteral("default"));
        // Kept within what the controls offer (a damaged file plays at full volume and normal pace).
        SetVolume(ini->ReadInteger(SettingsSection, QStringLiteral("Volume"), PlayPosition::MaxVolume));
        SetSpeed(ini->ReadFloat(SettingsSection, QStringLiteral("Speed"), 1.0));
    }
}

void Tfrm_SvPlr::CfgSave(TRegDisp* sender)
{
    if (TZnIniFile* ini = sender->Ini())
        ini->WriteStrings(SettingsSection,
                          {{QStringLiteral("PlayDevice"), PlayDevice},
                           {QStringLiteral("Volume"), QString::number(Volume)},
                           {QStringLiteral("Speed"), QString::number(Speed)}});
}

void Tfrm_SvPlr::PlayFolder(const QString& folder)
{
    CloseCurrent();
    series_.Build(folder);
    SeriesIndex = 0;
    SeriesCount = series_.Count();
    PlayNext();
}

void Tfrm_SvPlr::PlayRecords(const QList<TPackedRecord>& records)
{
    CloseCurrent();
    series_.Build(records);
    SeriesIndex = 0;
    SeriesCount = series_.Count();
    PlayNext();
}

void Tfrm_SvPlr::PlayNext()
{
    // Past the last item the index goes back to 0: LoopMode starts the series again, otherwise the
    // next call does. An empty series also comes through here, so its count is tested afterwards.
    if (SeriesIndex > SeriesCount - 1) {
        SeriesIndex = 0;
        if (!LoopMode)
            return;
    }
    if (SeriesCount <= 0)
        return;
    // SeriesIndex moves on when the item opened and also when its sound could not be played; an
    // unreadable name leaves it where it is.
    if (OpenCurrent(SeriesIndex) != OpenResult::NameUnreadable) {
        ++SeriesIndex;
        Q_EMIT Changed(); // the series line names the record that opened
    }
}

void Tfrm_SvPlr::PlayPrevious()
{
    if (SeriesCount <= 0)
        return;
    // The index is one past the current item, so the item before is two back: while item 3 plays
    // it is 4 and becomes 2. At the first item 1 - 2 is raised to 0, which plays that item again.
    SeriesIndex = qBound(0, SeriesIndex - 2, SeriesCount - 1);
    if (OpenCurrent(SeriesIndex) != OpenResult::NameUnreadable) {
        ++SeriesIndex;
        Q_EMIT Changed(); // the series line names the record that opened
    }
}

Tfrm_SvPlr::OpenResult Tfrm_SvPlr::OpenCurrent(int index)
{
    // The old record is closed first because fileName_ and packed_ below already belong to the new
    // one.
    if (FileOpen)
        CloseCurrent();
    const TSerItem& item = series_.Item(index);
    packed_ = !item.IsFile();
    fileName_ = item.IsFile() ? item.file : item.record.source;

    // The oscillogram, then the start and channel of the record.
    TRecordName name;
    if (item.IsFile()) {
        const TOscillogramFile osc = LoadOscillogram(item.file);
        // A wrong header is only reported; whether the file plays is decided when TSndfileSource
        // opens it.
        if (!osc.riffWave && QFileInfo::exists(item.file))
            Q_EMIT ErrorMessage(tr8("\"%s\" - wrong file header").replace(QLatin1String("%s"), item.file));
        osc_ = osc.samples;
        Q_EMIT OscillogramChanged();
        if (!ParseRecordFileName(item.file, &name)) {
            Q_EMIT ErrorMessage(tr8("\"%s\" is not the name of a record: its start and channel cannot be read")
                                    .replace(QLatin1String("%s"), QFileInfo(item.file).fileName()));
            // FileOpen is false by now, and the file stays in the folder, unlike one whose sound
            // cannot be opened.
            return OpenResult::NameUnreadable;
        }
    } else {
        name = {item.record.start, item.record.channel};
    }
    RecordStart = name.start;
    RecordChannel = name.channel;

    // The sound.
    std::shared_ptr<TPlaySource> source;
    QString error;
    if (item.IsFile()) {
        auto file = std::make_shared<TSndfileSource>();
        if (file->Open(item.file))
            source = file;
        else
            error = file->Error();
    } else {
        auto record = std::make_shared<TPackedRecordSource>();
        if (record->Open(item.record))
            source = record;
        else
            error = record->Error();
    }
    if (!source) {
        Engine().SetSource(nullptr);
        source_.reset();
        FileOpen = false;
        fileName_.clear();
        if (item.IsFile())
            QFile::remove(item.file); // a file that cannot be played is of no use in the play folder
        Q_EMIT ErrorMessage(tr8("The record cannot be played: ") + error);
        Q_EMIT Changed();
        return OpenResult::Failed;
    }
    source_ = source;
    Engine().SetSource(source);
    if (packed_) {
        // These are the samples decoded so far; Tick fetches the others through OscillogramData.
        osc_ = source->Samples8();
        Q_EMIT OscillogramChanged();
    }
    LengthMs = source->LengthMs();
    // One track step is a millisecond, kept as a fraction of a day; UpdateTimes turns it back.
    StepDays = 1.0 / 86400000.0;
    StepMs = int(PlayPosition::StepMs);

    FileOpen = true;
    PlayState = StateStopped;
    Q_EMIT ShowRequested();
    TrackMin = 0;
    // The track ends at the last millisecond: a sound of 10 s has 0 to 9999. The engine takes that
    // value as the end of the sound, so no frames are lost.
    TrackMax = int(qMax<qint64>(0, LengthMs - 1));
    TrackPos = 0;
    // A twentieth of the track, at least 1: for 0 to 9999 it is 499, and TrackChanged seeks for
    // larger moves only.
    TrackFrequency = SeekThreshold = qMax(1, (TrackMax - TrackMin) / 20);
    UpdateTimes(0);

    summary_ = tr8("Channel: ") + QStringLiteral("%1").arg(RecordChannel, 2, 10, QLatin1Char('0'))
        + QStringLiteral("       ") + tr8("Begin: ") + StartTimeText(ToOleDate(RecordStart)) + QStringLiteral("   ")
        + tr8("Length: ") + CallLengthText(CallSecondsOfMs(LengthMs)) + QStringLiteral("   ");
    Buttons = TButtons{
        .Start = true, .Stop = false, .Pause = false, .Forward = true, .Backward = true, .Prev = true, .Next = true};
    Play();
    return OpenResult::Opened;
}

int Tfrm_SvPlr::TrackValueAt(double fraction) const
{
    // Rounded to the nearest step. Play and Tick both use this, so the fragment end given to the
    // engine is the one later compared.
    return TrackMin + int(std::lround(fraction * double(TrackMax - TrackMin)));
}

void Tfrm_SvPlr::Play()
{
    if (!FileOpen)
        return;
    PlayState = StatePlaying;
    playing_ = true;
    PauseDown = false;
    Buttons = TButtons{
        .Start = false, .Stop = true, .Pause = true, .Forward = true, .Backward = true, .Prev = true, .Next = true};
    timer_.start();
    // Play starts at the beginning of the track or fragment, not at TrackPos; going on from a
    // pause is the work of SetPaused.
    if (FragmentMode)
        Engine().Play(TrackValueAt(FragBegin), TrackValueAt(FragEnd));
    else
        Engine().Play(TrackMin, TrackMax);
    Q_EMIT Changed();
}

void Tfrm_SvPlr::Stop()
{
    if (!FileOpen)
        return;
    PlayState = StateStopped;
    timer_.stop();
    Buttons = TButtons{
        .Start = true, .Stop = false, .Pause = false, .Forward = false, .Backward = false, .Prev = true, .Next = true};
    PauseDown = false;
    Engine().Stop();
    Engine().Seek(TrackMin);
    TrackPos = TrackMin;
    UpdateTimes(TrackMin);
    playing_ = false;
    Q_EMIT Changed();
}

void Tfrm_SvPlr::SetPaused(bool down)
{
    PauseDown = down;
    // The engine is touched only when the button and the state disagree; PauseDown itself is kept
    // in any case.
    if (FileOpen && down && PlayState == StatePlaying) {
        Engine().Pause();
        PlayState = StatePaused;
    } else if (FileOpen && !down && PlayState == StatePaused) {
        Engine().Resume();
        PlayState = StatePlaying;
    }
    Q_EMIT Changed();
}

void Tfrm_SvPlr::StepForward()
{
    MoveBy(PlayPosition::StepMs);
}

void Tfrm_SvPlr::StepBackward()
{
    MoveBy(-PlayPosition::StepMs);
}

void Tfrm_SvPlr::JumpForward()
{
    MoveBy(PlayPosition::JumpMs);
}

void Tfrm_SvPlr::JumpBackward()
{
    MoveBy(-PlayPosition::JumpMs);
}

void Tfrm_SvPlr::MoveBy(qint64 deltaMs)
{
    if (!FileOpen)
        return;
    // The move starts from the engine's position, as TrackPos is only as fresh as the last Tick.
    SeekTo(PlayPosition::Moved(Engine().PositionMs(), deltaMs, TrackMax));
}

void Tfrm_SvPlr::SeekTo(qint64 ms)
{
    if (!FileOpen)
        return;
    const int to = int(qBound(qint64(TrackMin), ms, qint64(TrackMax)));
    Engine().Seek(to);
    // Buttons.Start is false from Play to Stop, so a stopped record is moved without starting it.
    if (!PauseDown && !Buttons.Start)
        Engine().Resume(); // after the end of the range, play goes on from the new place
    TrackPos = to;
    UpdateTimes(to);
    Q_EMIT Changed();
}

void Tfrm_SvPlr::SetVolume(int percent)
{
    Volume = PlayPosition::ClampVolume(percent);
    // engine_ is tested rather than calling Engine(), so loading the settings does not start an
    // output thread.
    if (engine_)
        engine_->SetVolume(Volume);
    Q_EMIT Changed();
}

void Tfrm_SvPlr::SetSpeed(double speed)
{
    Speed = PlayPosition::ClampSpeed(speed);
    if (engine_)
        engine_->SetSpeed(Speed);
    Q_EMIT Changed();
}

QString Tfrm_SvPlr::SeriesText() const
{
    return FileOpen ? PlayPosition::SeriesText(SeriesIndex, SeriesCount) : QString();
}

void Tfrm_SvPlr::SetLoopMode(bool on)
{
    LoopMode = on;
    Q_EMIT Changed();
}

void Tfrm_SvPlr::SetFragmentMode(bool on)
{
    FragmentMode = on;
    Q_EMIT Changed();
}

void Tfrm_SvPlr::MarkFragBegin()
{
    // The mark is a share of the track, not a time: 2500 on 0 to 9999 is about 0.25, and on
    // another record it falls in proportion. A track of one step leaves the mark as it was, since
    // there is nothing to divide by.
    if (TrackMax > TrackMin)
        FragBegin = double(TrackPos - TrackMin) / double(TrackMax - TrackMin);
    Q_EMIT Changed();
}

void Tfrm_SvPlr::MarkFragEnd()
{
    if (TrackMax > TrackMin)
        FragEnd = double(TrackPos - TrackMin) / double(TrackMax - TrackMin);
    Q_EMIT Changed();
}

void Tfrm_SvPlr::UpdateTimes(int position)
{
    // The product of the two factors may fall a hair short of a whole millisecond; rounding keeps
    // it from losing one.
    const qint64 ms = qint64(std::llround(double(position) * StepDays * 86400000.0));
    relTime_ = SpanText(ms);
    absTime_ = RecordStart.isValid() ? TimeText(RecordStart.addMSecs(ms).time()) : QString();
}

void Tfrm_SvPlr::Tick()
{
    if (!FileOpen)
        return;
    // OscillogramData may fetch more samples, and the signal is raised only when their number
    // changed.
    const qsizetype shown = osc_.size();
    if (OscillogramData().size() != shown)
        Q_EMIT OscillogramChanged();
    // Read before TrackChanged, which may open another record and clear the engine's error.
    const QString failure = Engine().LastError();
    const int position = int(qBound(qint64(TrackMin), Engine().PositionMs(), qint64(TrackMax)));
    UpdateTimes(position);
    if (position != TrackPos) {
        TrackPos = position;
        TrackChanged(position, false);
    }
    // TrackChanged may have tried the next record and failed, which leaves nothing open.
    if (!FileOpen)
        return;
    // This holds when TrackChanged opened no other record: after the last one of the series, or
    // for a fragment that ends before TrackMax.
    const bool atEnd = FragmentMode ? TrackPos == TrackValueAt(FragEnd) : TrackPos == TrackMax;
    // The position can reach the last millisecond while the device is still playing out, so the
    // engine must have ended too.
    if (atEnd && Engine().GetState() == TPlayEngine::State::Ended) {
        if (LoopMode)
            Play();
        else
            Stop();
    } else if (Engine().GetState() == TPlayEngine::State::Stopped && PlayState == StatePlaying) {
        // The output failed under way.
        Stop();
        if (!failure.isEmpty())
            Q_EMIT ErrorMessage(tr8("The record cannot be played: ") + failure);
    }
    Q_EMIT Changed();
}

void Tfrm_SvPlr::TrackChanged(int value, bool byUser)
{
    TrackPos = value;
    // A smaller move by the user does not reach the engine, and the next Tick puts TrackPos back
    // to what is heard.
    if (byUser && FileOpen && qAbs(qint64(value) - Engine().PositionMs()) > SeekThreshold) {
        const bool wasPlaying = PlayState == StatePlaying;
        if (wasPlaying)
            Engine().Pause();
        Engine().Seek(value);
        UpdateTimes(value);
        if (wasPlaying)
            Engine().Resume();
    }
    // Both playing to the end and dragging the track there go on to the next item; PlayNext has
    // then set the track anew, so nothing more is done here.
    if (TrackPos >= TrackMax && FileOpen) {
        PlayNext();
        return;
    }
    if (PauseDown && PlayState == StatePlaying) {
        Engine().Pause();
        PlayState = StatePaused;
    }
}

void Tfrm_SvPlr::CloseCurrent()
{
    if (!FileOpen)
        return;
    // Stop does nothing without an open file, so FileOpen is cleared only at the end.
    Stop();
    Engine().SetSource(nullptr);
    source_.reset();
    fileName_.clear();
    FileOpen = false;
}

void Tfrm_SvPlr::CloseWindow()
{
    FragmentMode = false;
    LoopMode = false;
    Stop();
    CloseCurrent();
    osc_.clear();
    // Taken before Clear empties it. A folder given to PlayFolder is deleted when the window
    // closes; for packed recordings it is empty and nothing is deleted.
    const QString folder = series_.Folder();
    series_.Clear();
    SeriesCount = 0;
    SeriesIndex = 0;
    if (!folder.isEmpty())
        DeleteTree(folder);
    Q_EMIT OscillogramChanged();
    Q_EMIT Changed();
    Q_EMIT HideRequested();
}

QByteArray Tfrm_SvPlr::OscillogramData()
{
    // Asks again as long as samples are missing. After a damaged block the size stays short but no
    // longer changes, so Tick raises no more signals for it.
    if (packed_ && source_ && osc_.size() < source_->Frames())
        osc_ = source_->Samples8();
    return osc_;
}
