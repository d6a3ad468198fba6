/*
 * Plugs the program-wide Cfg functions into a dispatcher that stores no bounds, so default, load
 * and save requests reach them through the wired handlers.
 */
#include "config/TCfgRecord.h"

#include "config/Cfg.h"
#include "config/TRegDisp.h"

TCfgRecord::TCfgRecord(QObject* parent, TRegMaster* master)
    : QObject(parent)
    , regDisp_(new TRegDisp(this, master))
{
    setObjectName(QStringLiteral("CfgRecord"));
    regDisp_->KeepsBounds = false;
    WireEvents(*regDisp_, TWindowEvents{.Dflt = true, .Load = true, .Save = true}, *this);
}

void TCfgRecord::CfgDflt()
{
    CfgDefaults();
}

void TCfgRecord::CfgLoad(TRegDisp* sender)
{
    ::CfgLoad(sender);
}

void TCfgRecord::CfgSave(TRegDisp* sender)
{
    ::CfgSave(sender);
}
