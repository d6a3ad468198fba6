#include "pack/TPackThr.h"

#include "config/Cfg.h"
#include "i18n/TDict.h"
#include "pack/TWavPack.h"
#include "pack/Tfrm_SvPack.h"
#include "kernel/Journal.h"
#include "kernel/TTM.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QThread>
#include <QTime>

#include <algorithm>

namespace {

// The wait between cycles is cut into slices so a stop is seen soon.
constexpr int WaitSliceMs = 20;

void Announce(Tfrm_SvPack* form, const char* key)
{
    const QString text = Dict().Translate(QLatin1String(key));
    WriteLine(text);
    Q_EMIT form->StatusText(text);
}

} // namespace

int TPackThr::PriorityOf(int packThrPrior)
{
    switch (packThrPrior) {
    case 0: return QThread::IdlePriority;
    case 1: return QThread::LowestPriority;
    case 2: return QThread::LowPriority;
    case 4: return QThread::HighPriority;
    case 5: return QThread::HighestPriority;
    case 6: return QThread::TimeCriticalPriority;
    default: return QThread::NormalPriority;
    }
}

void TPackThr::Run()
{
    // The thread reads the settings only as snapshots (the settings dialog changes them meanwhile): one for the
    // priority, then one per pass for the channel count and the database folder.
    QThread::currentThread()->setPriority(QThread::Priority(PriorityOf(WorkerSettings().packThreadPriority)));
    Announce(form_, "Pack.Start");
    form_->LoadState();
    form_->ThreadReady();
    TWavPack packer;
    Tfrm_SvPack::SetUpPacker(packer);
    bool stopSeen = false;
    while (!stopSeen) {
        QElapsedTimer waited;
        waited.start();
        const int cycle = std::max(1, form_->CycleTime.load());
        while (waited.elapsed() < cycle && !TM().StopRequested(TWorkerKind::Packing))
            QThread::msleep(quint32(std::min<qint64>(WaitSliceMs, cycle - waited.elapsed() + 1)));
        Q_EMIT form_->StatusText(QLocale().toString(QTime::currentTime(), QLocale::LongFormat));
        if (TM().StopRequested(TWorkerKind::Packing)) {
            Announce(form_, "Pack.Terminate");
            stopSeen = true; // this pass still runs
        }
        form_->GiveTableTurn();
        const TWorkerSettings settings = WorkerSettings();
        // A channel that could not store its record waits for its retry; the others are packed as usual.
        for (int ch = 1; ch <= settings.channels; ++ch) {
            if (form_->InRetryPause(ch))
                continue;
            Tfrm_SvPack::TPackResult r;
            do {
                r = form_->PackNext(ch, packer, settings);
            } while ((r == Tfrm_SvPack::TPackResult::Packed || r == Tfrm_SvPack::TPackResult::Dropped)
                     && !TM().StopRequested(TWorkerKind::Packing));
        }
    }
    Announce(form_, "Pack.Stop");
}
