#include "maint/ui/TRevisionWait.h"

#include "maint/Tfrm_SvDBRev.h"
#include "kernel/TTM.h"

TRevisionWait::TRevisionWait(Tfrm_SvDBRev& core, QObject* parent)
    : QObject(parent)
{
    connect(&core, &Tfrm_SvDBRev::WaitShown, this, [this](const QString& title) { wait_.Start(title, &stop_); });
    connect(&core, &Tfrm_SvDBRev::WaitText, this, [this](const QString& text) { wait_.Status(text); });
    connect(&core, &Tfrm_SvDBRev::WaitProgress, this, [this](int done, int days) { wait_.Progress(done, days); });
    connect(&core, &Tfrm_SvDBRev::WaitHidden, this, [this] { wait_.Close(); });
    // The run looks at its stop request before each day; it need not wait for the next line of text to hear it.
    connect(wait_.Window(), &TWaitWindow::StopAsked, this, [] { TM().Stop(TWorkerKind::Revision); });
}
