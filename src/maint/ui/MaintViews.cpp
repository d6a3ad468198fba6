/*
 * Builds the two maintenance views on cores that must already exist, since both pointers are
 * dereferenced here.
 */
#include "maint/ui/MaintViews.h"

#include "app/TRecorderCore.h"
#include "maint/Tfrm_SvDBRev.h"
#include "maint/ui/TRevisionWait.h"
#include "maint/ui/TStatWindow.h"

void AttachMaintenanceViews(TRecorderCore& core)
{
    core.AdoptView(new TStatWindow(*core.Stat));
    core.AdoptView(new TRevisionWait(*core.DBRev));
}
