#pragma once
// Tfrm_SvArc: the archive (core object of a window that is never shown).
//
// Owns the archive (TArchive) in the folder "ArcDir". "Send to archive" hands it the chosen rows of the database
// window; the archive worker of the thread manager archives them in order, each with its own sound file. While it
// works the action is disabled; a failure is journalled and reported and ends the run (the rows before it stay
// archived).

#include "search/TCallIndexRef.h"
#include "config/TWindowCore.h"
#include "maint/MaintSettings.h"
#include "maint/TArchive.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>

class TClock;

class Tfrm_SvArc : public TWindowCore, public TOneInstance<Tfrm_SvArc> {
    Q_OBJECT
public:
    explicit Tfrm_SvArc(QObject* parent = nullptr, TClock* clock = nullptr);
    ~Tfrm_SvArc() override;

    TArchiveSettings Settings;
    std::function<bool()> ClientMode;
    std::function<TRingState()> Rings;
    // The run's call index, told of each table this changes (set by the program while the index runs).
    TCallIndexRef CallIndex;

    // Closes and opens the archive table in the archive folder (read-only in client mode); after a load, a
    // change of the settings and a switch of client mode.
    bool OpenArchive();
    // Takes the folder over as the archive folder and opens the archive there.
    bool SetArcDir(const QString& folder);
    TArchive& Archive() { return archive_; }
    // The sound file of an archive row's Smp.
    QString SoundFileOf(const QString& smp) const { return archive_.SoundFileOf(smp); }

    // Archives the rows in the background; false when nothing started (client mode, a run is going on, no rows),
    // with the reason in why.
    bool SendToArchive(const QList<TArchive::TItem>& items, QString* why = nullptr);
    // The same with the sound taken from the rings given (a backup day's sound files in backup mode).
    bool SendToArchive(const QList<TArchive::TItem>& items, const TRingState& rings, QString* why = nullptr);
    bool Running() const;
    // From a request that started a run until that run has announced its end (ArchiveDone): "Send to archive"
    // is disabled meanwhile.
    bool Busy() const { return busy_; }
    void WaitForEnd();
    // How many rows the last run archived, and why it stopped early (empty when it did not).
    int LastArchived() const { return lastArchived_; }
    QString LastError() const { return lastError_; }

Q_SIGNALS:
    // "Send to archive" is to be disabled while a run works, enabled again after (the request's thread, then the
    // worker thread).
    void ActionEnabled(bool enabled);
    // The run has ended (worker thread; Busy() is false by then).
    void ArchiveDone(int archived, const QString& error);

private:
    void CfgDflt() override;
    void CfgLoad(TRegDisp* sender) override;
    void CfgSave(TRegDisp* sender) override;
    void CompleteLoad() override;
    void run(const QList<TArchive::TItem>& items, const TRingState& rings);

    TClock* clock_;
    TArchive archive_;
    std::atomic<int> lastArchived_{0};
    std::atomic<bool> busy_{false};
    QString lastError_;
};
