#pragma once
// Tfrm_SvPlr: the player (core object; its widget attaches later). It plays a series of recordings one after
// the other: the sound files of a folder (PlayFolder) or recordings straight from their packed rings
// (PlayRecords), with pause, seeking, one-second steps, previous and next record, loop mode and fragment mode
// (only a marked part plays). The widget mirrors the state kept here: the track bar (TrackMin..TrackMax, one
// unit a millisecond), the time labels, the summary line, the oscillogram and which buttons are enabled; it
// calls the operations below for its buttons and forwards the user's drags of the track bar (TrackChanged).
//
// The sound plays through TPlayEngine on a thread of its own; a 100 ms timer (Tick) polls its position, moves the
// track bar, and decides what comes at the end of a file or fragment: the next file of the series, the
// fragment again in loop mode, or a stop. Tests call Tick themselves.
//
// Closing the window (CloseWindow) deletes the folder the series was built from, with everything in it.

#include "config/TWindowCore.h"
#include "player/TPlayEngine.h"
#include "player/TSer.h"

#include <QByteArray>
#include <QDateTime>
#include <QTimer>

#include <memory>

class Tfrm_SvPlr : public TWindowCore, public TOneInstance<Tfrm_SvPlr> {
    Q_OBJECT
public:
    enum { StatePlaying = 0, StateStopped = 1, StatePaused = 2 };
    static constexpr int TimerMs = 100;

    // The buttons that may be pressed.
    struct TButtons {
        bool Start = false, Stop = false, Pause = false, Forward = false, Backward = false, Prev = false, Next = false;
    };

    explicit Tfrm_SvPlr(QObject* parent = nullptr);
    ~Tfrm_SvPlr() override;

    // The output: null means the device named by PlayDevice (ALSA, or the null output without a card). Tests give
    // a null output on a virtual clock. Both take effect when the first sound is played.
    void SetDeviceFactory(TPlayEngine::DeviceFactory factory) { deviceFactory_ = std::move(factory); }
    // The playback device of the settings: "default", an ALSA device name, or "null".
    QString PlayDevice = QStringLiteral("default");

    // Builds the series from the folder's files ("*.WAV", then "*.MP3") and plays the first.
    void PlayFolder(const QString& folder);
    // Builds the series from recordings in their packed rings and plays the first.
    void PlayRecords(const QList<TPackedRecord>& records);

    // "Start" and "Next record": the next file of the series (after the last: the first, in loop mode only).
    void PlayNext();
    // "Previous record": the file before the one playing (the first replays the first).
    void PlayPrevious();
    // Plays the open file: the fragment in fragment mode, else the whole file.
    void Play();
    void Stop();
    // The pause toggle: down pauses, up resumes.
    void SetPaused(bool down);
    // One second of sound forward / backward (the buttons), five seconds (the Left and Right keys); a step that
    // would leave the record stops at its start or its last millisecond.
    void StepForward();
    void StepBackward();
    void JumpForward();
    void JumpBackward();
    // Goes to a position (a click or drag on the oscillogram): playing goes on from there, paused or stopped
    // only the position moves.
    void SeekTo(qint64 ms);
    // Per cent 0..100 and 0.5..2 times the normal pace; kept in the settings with the playback device.
    void SetVolume(int percent);
    void SetSpeed(double speed);
    // "Call 2 of 4" while the second of four records of a series is open; empty for a single record.
    QString SeriesText() const;
    void SetLoopMode(bool on);
    void SetFragmentMode(bool on);
    void MarkFragBegin();
    void MarkFragEnd();
    // The 100 ms timer.
    void Tick();
    // A change of the track bar's value; byUser when the user drags it.
    void TrackChanged(int value, bool byUser);
    // Closing the window: modes off, stop, the file closed, the series' folder deleted.
    void CloseWindow();

    // State.
    int SeriesIndex = 0;
    int SeriesCount = 0;
    bool FileOpen = false;
    int PlayState = StateStopped;
    bool Playing() const { return playing_; }
    double StepDays = 1.0 / 86400000.0;
    QDateTime RecordStart;
    int RecordChannel = 0;
    double FragBegin = 0.0, FragEnd = 1.0;
    bool LoopMode = true;
    bool FragmentMode = false;
    bool PauseDown = false;
    TButtons Buttons;

    // The track bar: a unit is a millisecond.
    int TrackMin = 0, TrackMax = 0, TrackPos = 0, TrackFrequency = 1, SeekThreshold = 1;
    int StepMs = 0; // the one-second buttons' step
    int Volume = 100;
    double Speed = 1.0;
    qint64 LengthMs = 0;
    // The track bar's value at a fraction of its range.
    int TrackValueAt(double fraction) const;

    // Texts shown.
    QString RelTimeText() const { return relTime_; }
    QString AbsTimeText() const { return absTime_; }
    QString SummaryText() const { return summary_; }
    QString FileName() const { return fileName_; }
    // The samples of the oscillogram (8-bit mono only); for a recording still being decoded, as far as it is.
    QByteArray OscillogramData();

    // The engine (its output thread starts on first use).
    TPlayEngine& Engine();
    const TSer& Series() const { return series_; }

Q_SIGNALS:
    // The state shown has changed (buttons, track bar, texts).
    void Changed();
    void OscillogramChanged();
    // OpenCurrent shows the window.
    void ShowRequested();
    void HideRequested();
    // An error for a message box.
    void ErrorMessage(const QString& text);

private:
    enum class OpenResult { Opened, Failed, NameUnreadable };
    OpenResult OpenCurrent(int index);
    void CloseCurrent();
    void UpdateTimes(int position);
    void MoveBy(qint64 deltaMs);
    void CfgLoad(TRegDisp* sender) override;
    void CfgSave(TRegDisp* sender) override;

    TPlayEngine::DeviceFactory deviceFactory_;
    std::unique_ptr<TPlayEngine> engine_;
    std::shared_ptr<TPlaySource> source_;
    TSer series_;
    QTimer timer_;
    bool playing_ = false;
    bool packed_ = false; // the open item is a packed recording
    QByteArray osc_;
    QString relTime_, absTime_, summary_, fileName_;
};
