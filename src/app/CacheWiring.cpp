#include "app/CacheWiring.h"

#include "app/TRecorderCore.h"
#include "drives/DriveCheck.h"
#include "browser/Tfrm_SvDbGr.h"
#include "capture/Tfrm_SvBuf.h"
#include "capture/Tfrm_SvVX.h"
#include "maint/Tfrm_SvDBRev.h"
#include "pack/Tfrm_SvPack.h"
#include "kernel/TTM.h"

#include <memory>

void WireBufferInit(TRecorderCore& core)
{
    TRecorderCore* c = &core;
    Tfrm_SvBuf* buf = core.Buf;
    buf->ChannelMode = [c](int ch) { return c->VX->Mode(ch); };
    buf->SetChannelMode = [c](int ch, TRecMode mode) { c->VX->SetMode(ch, mode); };
    buf->ShowStatus = [c](const QString& text) { c->DbGr->ShowStatus(text); };
    buf->ClientMode = [c] { return c->DbGr->ClientMode.IsClient(); };
    buf->CheckDisk = [](const QString& file, double requiredMB, QString* message) {
        return DriveCheck::Examine(file, false, message, requiredMB);
    };
    // The revision journals the tables it could not change and refreshes the database window.
    buf->DeleteRows = [c](int ch, QStringList* problems) { return c->DBRev->DeleteChannelRecords(ch, problems); };

    // Every worker that writes or reads a packed cache (packing, backup, archive, export to MP3) or the day
    // tables (revision, statistics) ends before the cache changes; packing starts again when it ran.
    auto packingRan = std::make_shared<bool>(false);
    buf->StopWorkers = [c, packingRan] {
        *packingRan = c->Pack->PackingRunning();
        c->Pack->StopAndWaitPacking();
        for (TWorkerKind kind : {TWorkerKind::Backup, TWorkerKind::Archive, TWorkerKind::Revision,
                                 TWorkerKind::Statistics, TWorkerKind::Mp3})
            if (TM().Running(kind))
                TM().StopAndWait(kind);
    };
    buf->StartWorkers = [c, packingRan] {
        if (*packingRan)
            c->Pack->SwitchPackingOn();
    };
}
