#pragma once
// Tfrm_SvBkUp: the backup (core object of a window that is never shown).
//
// Runs the day backup (DayBackup) on the thread manager's backup worker: automatically for yesterday when its
// alarm fires at "tm_AutoBkUp" and "AutoBkUp_On" is set, or on demand for a day (the database window). Each run
// shows and journals "<title> of <day> - Start" and "... - Stop"; a failure is reported with the run title. At
// the end of the start-up, a backup that a killed process left unfinished is run again. Nothing runs in client
// mode.

#include "search/TCallIndexRef.h"
#include "config/TWindowCore.h"
#include "db/TPVXDataSource.h"
#include "maint/DayBackup.h"
#include "maint/MaintSettings.h"
#include "platform/clock/TAlClock.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <mutex>

class TClock;

class Tfrm_SvBkUp : public TWindowCore, public TOneInstance<Tfrm_SvBkUp> {
    Q_OBJECT
public:
    explicit Tfrm_SvBkUp(QObject* parent = nullptr, TClock* clock = nullptr);
    ~Tfrm_SvBkUp() override;

    TBackupSettings Settings;
    // Applies the settings (the alarm time); called after a load and after the settings dialog changed them.
    void ApplySettings();

    // Whether the database window runs in client mode (then no backup runs).
    std::function<bool()> ClientMode;
    // The rings and pack positions now (TRingState::FromSettings unless set).
    std::function<TRingState()> Rings;
    // The run's call index, told of each table this changes (set by the program while the index runs).
    TCallIndexRef CallIndex;

    // Starts a run for the days in the background; false when none started (client mode, a run is going on).
    bool StartBackup(const QString& title, const QList<QDate>& days);
    bool StartBackup(const QString& title, const QDate& day) { return StartBackup(title, QList<QDate>{day}); }
    bool Running() const;
    // Waits (events dispatched) until the run has ended.
    void WaitForEnd();
    // The run title: the translated title, " of " and the day.
    static QString RunTitle(const QString& title, const QDate& day);
    // What the status line says when a day's run has ended: when, and what it did (rows and sound files kept
    // in which folder, no table of the day, or why it failed).
    static QString DoneText(const QString& runTitle, const TBackupOutcome& outcome, const QTime& at);
    // The outcome of the last day backed up.
    TBackupOutcome LastOutcome() const;

    // The backup of a day as the database window's backup mode shows it (closed, pointed at the day folder's
    // table); nullptr when the day has no backup.
    TPVXDataSource* DaySource(const QDate& day);

    TAlClock& Alarm() { return alarm_; }
    // The alarm's handler: yesterday's automatic backup when it is switched on.
    void AlarmFired();

Q_SIGNALS:
    // A text for the database window's information line.
    void StatusText(const QString& text);
    // A day was backed up (or failed); emitted on the worker thread.
    void DayDone(const QDate& day, bool ok, const QString& message);

private:
    void CfgDflt() override;
    void CfgLoad(TRegDisp* sender) override;
    void CfgSave(TRegDisp* sender) override;
    void CompleteLoad() override;
    void run(const QString& title, const QList<QDate>& days, const QString& backupRoot, const QString& dbDir);

    TClock* clock_;
    TAlClock alarm_;
    TPVXDataSource viewDs_;
    QDate lastAutoDay_;
    mutable std::mutex outcomeMutex_;
    TBackupOutcome lastOutcome_;
};
