#include "maint/ui/MaintViews.h"

#include "app/TRecorderCore.h"
#include "controls/ui/TWait.h"
#include "maint/Tfrm_SvDBRev.h"
#include "maint/ui/TStatWindow.h"
#include "shell/threads/TTM.h"

namespace {

// The revision's wait window: its title and one line of text while the nightly run works; "Stop" asks the run
// to stop after the day it is at.
class TRevisionWait : public QObject {
public:
    explicit TRevisionWait(Tfrm_SvDBRev& core)
    {
        connect(&core, &Tfrm_SvDBRev::WaitShown, this, [this](const QString& title) {
            stop_ = false;
            wait_.Start(title, &stop_);
        });
        connect(&core, &Tfrm_SvDBRev::WaitText, this, [this](const QString& text) {
            wait_.Status(text);
            if (stop_)
                TM().Stop(TWorkerKind::Revision);
        });
        connect(&core, &Tfrm_SvDBRev::WaitHidden, this, [this] { wait_.Close(); });
    }

private:
    TStopFlag stop_{false};
    TWait wait_;
};

} // namespace

void AttachMaintenanceViews(TRecorderCore& core)
{
    core.AdoptView(new TStatWindow(*core.Stat));
    core.AdoptView(new TRevisionWait(*core.DBRev));
}
