#pragma once
// Tfrm_SvStat: the statistics window's core.
//
// Opening the window starts the computation (Statistics) on the thread manager's statistics worker over the
// folder the database window shows; the time-filter switch or a changed date while it is on stops a running
// computation, waits for it and starts it again; closing the window stops it. The result reaches the widget as
// a signal, queued to the window's thread.

#include "config/TWindowCore.h"
#include "maint/Statistics.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <functional>
#include <mutex>

class TClock;

class Tfrm_SvStat : public TWindowCore, public TOneInstance<Tfrm_SvStat> {
    Q_OBJECT
public:
    explicit Tfrm_SvStat(QObject* parent = nullptr, TClock* clock = nullptr);
    ~Tfrm_SvStat() override;

    // The tool bar's fields: the time-filter switch and the range (the times are shown, the dates count).
    bool TimeFilter = false;
    QDate StartDate;
    QTime StartTime{0, 0, 0};
    QDate StopDate;
    QTime StopTime{23, 59, 59};
    // Sets the dates to their start values: today - 7 and today.
    void ResetRange();

    // Where the rows are: the folder the database window shows (the run's dbDir unless set), whether that is the main
    // database (rows whose sound is gone do not count), the days of the revision depth, the rings.
    std::function<QString()> ViewFolder;
    std::function<bool()> MainMode;
    std::function<int()> RevDeep;
    std::function<TRingState()> Rings;
    // Client mode: the folder is another recorder's and its drive is not checked.
    std::function<bool()> ClientMode;

    // The caption: the application title and " - Statistics".
    static QString Caption();
    // The status panel's text: "Please wait" while computing, "Statistics is ready" after.
    QString StateText() const;
    bool Computing() const;

    // Opening the window, a change of the filter: stops a running computation, then starts one.
    void Restart();
    // Closing the window: asks the computation to stop and waits for it.
    void Stop();
    // The last result and the channels it covers (1..Channels()).
    TStatOutcome Result() const;
    int Channels() const;

Q_SIGNALS:
    // The database window's "Statistics": the widget shows itself (and its showing restarts the computation).
    void ShowRequested();
    // A computation started (the widget resets the grid to "----" and disables the filter switch).
    void Started();
    // The result is ready (queued to the window's thread).
    void Ready();

private:
    void CfgDflt() override;
    void CfgLoad(TRegDisp* sender) override;
    void CfgSave(TRegDisp* sender) override;
    void CompleteIni() override;

    TClock* clock_;
    mutable std::mutex resultMutex_;
    TStatOutcome result_;
    int channels_ = 0;
    bool ready_ = false;
};
