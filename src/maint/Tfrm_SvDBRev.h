#pragma once
// Tfrm_SvDBRev: the database revision (core object of a window that is never shown).
//
// At "tm_revDB" every night (its alarm), unless in client mode, the revision (DbRevision) runs on the thread
// manager's revision worker over yesterday and the days before it, "RevDeep" days in all: journal "DB revision -
// Start", the wait window shows each step, the deleted tables are journalled, the database window's view is
// refreshed, "DB revision - Stop".

#include "search/TCallIndexRef.h"
#include "config/TWindowCore.h"
#include "maint/DbRevision.h"
#include "maint/MaintSettings.h"
#include "platform/clock/TAlClock.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

class TClock;

class Tfrm_SvDBRev : public TWindowCore, public TOneInstance<Tfrm_SvDBRev> {
    Q_OBJECT
public:
    explicit Tfrm_SvDBRev(QObject* parent = nullptr, TClock* clock = nullptr);
    ~Tfrm_SvDBRev() override;

    TRevisionSettings Settings;
    void ApplySettings();

    std::function<bool()> ClientMode;
    std::function<TRingState()> Rings;
    // The run's call index, told of each table this changes (set by the program while the index runs).
    TCallIndexRef CallIndex;

    // Starts the revision in the background (false in client mode or while one runs).
    bool StartRevision(bool dryRun = false);
    bool Running() const;
    void WaitForEnd();
    TRevisionOutcome LastOutcome() const;
    // What the status line says when a run has ended: when, and how many day tables went (or were kept
    // unreadable, or the run was stopped).
    static QString DoneText(const TRevisionOutcome& outcome, const QTime& at);

    // Deletes every row of the channel from today's table and the days before it ("RevDeep" days), through the
    // database window's data source where that one has the day open; then the view is refreshed. Called
    // directly (not in a thread) when a channel's ring is reset. Returns the rows deleted; the tables that could
    // not be changed are journalled and, when asked, added to *problems.
    int DeleteChannelRecords(int channel, QStringList* problems = nullptr);
    // The data source that already has a day table open (the database window's); none by default.
    std::function<TPVXDataSource*(const QString& table)> OpenSource;

    TAlClock& Alarm() { return alarm_; }
    void AlarmFired();

    // The wait window's title: the application title and " - DB revision".
    static QString WaitTitle();

Q_SIGNALS:
    // The wait window: shown with its title, its line of text, hidden (emitted on the worker thread).
    void WaitShown(const QString& title);
    void WaitText(const QString& text);
    void WaitProgress(int daysDone, int days);
    // A revision run has ended: what it did (DoneText; emitted on the worker thread).
    void RunEnded(const QString& text);
    void WaitHidden();
    // The run has ended: the database window refilters its view.
    void RevisionDone();

private:
    void CfgLoad(TRegDisp* sender) override;
    void CfgSave(TRegDisp* sender) override;
    void CompleteLoad() override;
    void run(bool dryRun, int revDeep, const QString& dbDir);

    TClock* clock_;
    TAlClock alarm_;
    QDate lastRunDay_;
    mutable std::mutex outcomeMutex_;
    TRevisionOutcome lastOutcome_;
};
