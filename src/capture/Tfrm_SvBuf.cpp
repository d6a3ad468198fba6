#include "capture/Tfrm_SvBuf.h"

#include "config/Cfg.h"
#include "i18n/NumberLocale.h"
#include "i18n/TDict.h"
#include "shell/Tfrm_SvMain.h"
#include "kernel/Journal.h"
#include "kernel/Kernel.h"

#include <QCoreApplication>

namespace {

QString tr_(const char* text)
{
    return Dict().Translate(QString::fromLatin1(text));
}

} // namespace

Tfrm_SvBuf::Tfrm_SvBuf(QObject* parent)
    : TWindowCore(QStringLiteral("frm_SvBuf"),
                  TWindowBounds{.SavePos = true, .SaveVisible = true, .Width = 200, .Height = 100, .Visible = false},
                  TWindowEvents{}, parent) // no event wired: the bounds are not kept either
{
}

QString Tfrm_SvBuf::Caption()
{
    return Tfrm_SvMain::AppTitle() + QStringLiteral(" - ") + tr_("Buffers initialization");
}

bool Tfrm_SvBuf::InitChannelCache(int ch)
{
    return run(ch, TOperation::Reserve);
}

bool Tfrm_SvBuf::DeleteChannelCache(int ch)
{
    return run(ch, TOperation::Delete);
}

TCacheJob Tfrm_SvBuf::jobFor(int ch)
{
    TCacheJob job;
    job.channel = ch;
    const std::shared_ptr<const TRunFolders> folders = RunFolders();
    job.file = folders->rings[size_t(ch)];
    job.size = CacheBytes(folders->ringRecords[size_t(ch)]);
    job.checkDisk = CheckDisk;
    job.deleteRows = DeleteRows;
    job.allocate = Allocate;
    return job;
}

bool Tfrm_SvBuf::run(int ch, TOperation op)
{
    last_ = TCacheOutcome{};
    // Progress dispatches events: a second press meanwhile is refused, not nested.
    if (busy_ || ch < 1 || ch > MaxChannels)
        return false;
    if (ClientMode && ClientMode()) {
        last_.message = tr_("The buffers cannot be changed in client mode");
        Q_EMIT Failed(last_.message);
        return false;
    }
    busy_ = true;
    const bool reserve = op == TOperation::Reserve;
    const TRecMode mode = ChannelMode ? ChannelMode(ch) : TRecMode::Off;
    if (SetChannelMode)
        SetChannelMode(ch, TRecMode::Off);
    if (reserve)
        Q_EMIT Shown(Caption());
    if (StopWorkers)
        StopWorkers();
    const QString title = tr_(reserve ? "Buffers initialization" : "Delete buffers");
    WriteLine(title + tr_(" Channel-") + QString::number(ch));
    PauseWithMessages(PauseMs);
    if (ShowStatus)
        ShowStatus(tr_(reserve ? "Creating buffers" : "Delete buffers"));

    TCacheJob job = jobFor(ch);
    if (reserve) {
        // The bar moves (and the window is repainted) once per whole percent.
        int shown = -1;
        job.progress = [this, &shown](qint64 done, qint64 whole) {
            const int percent = int(done * 100 / whole);
            if (percent == shown)
                return;
            shown = percent;
            Q_EMIT Progress(done, whole);
            QCoreApplication::processEvents();
        };
        last_ = ReserveChannelCache(job);
    } else {
        last_ = DeleteChannelCacheFile(job);
    }
    for (const QString& problem : last_.problems)
        WriteLine(title + QStringLiteral(" - ") + problem);
    if (last_.ok && reserve)
        Q_EMIT Finished();

    if (StartWorkers)
        StartWorkers();
    if (reserve)
        Q_EMIT Hidden();
    if (SetChannelMode)
        SetChannelMode(ch, mode);
    busy_ = false;
    // The outcome on the status line as well, so that the end of the run is seen where it began.
    if (ShowStatus) {
        if (!last_.ok)
            ShowStatus(tr_("Buffer of channel %1 not changed: %2").arg(ch).arg(last_.message));
        else if (reserve)
            ShowStatus(tr_("Buffer of channel %1 created at its full size: %2 MB")
                           .arg(ch)
                           .arg(NumberLocale().toString(double(job.size) / (1024.0 * 1024.0), 'f', 1)));
        else
            ShowStatus(tr_("Buffer of channel %1 deleted; calls removed: %2").arg(ch).arg(last_.rowsDeleted));
    }
    if (!last_.ok) {
        WriteLine(title + QStringLiteral(" - ") + last_.message);
        Q_EMIT Failed(last_.message);
    } else if (!last_.problems.isEmpty()) {
        // The cache is new, but some day keeps rows of the old one: the user hears which.
        Q_EMIT Failed(tr_("Rows of the channel could not be removed from") + QLatin1Char('\n')
                      + last_.problems.join(QLatin1Char('\n')));
    }
    return last_.ok;
}
