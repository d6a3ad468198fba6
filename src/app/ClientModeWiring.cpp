#include "app/ClientModeWiring.h"

#include "capture/Tfrm_SvVX.h"
#include "maint/Tfrm_SvArc.h"
#include "maint/Tfrm_SvBkUp.h"

TClientModeLinks::TClientModeLinks(TClientMode& client, Tfrm_SvVX& vx, Tfrm_SvArc& arc, Tfrm_SvBkUp& bkUp)
    : vx_(vx)
    , arc_(arc)
    , bkUp_(bkUp)
    , recording_(client.RegisterRecording(*this))
    , folders_(client.RegisterFolders(*this))
{
}

TRecMode TClientModeLinks::RecState(int ch) const
{
    return vx_.Mode(ch);
}

void TClientModeLinks::SetRecState(int ch, TRecMode state)
{
    vx_.SetMode(ch, state);
}

void TClientModeLinks::RestartRecording()
{
    vx_.ApplySettings();
}

QString TClientModeLinks::ArcDir() const
{
    return arc_.Settings.ArcDir;
}

void TClientModeLinks::SetArcDir(const QString& folder)
{
    arc_.SetArcDir(folder);
}

QString TClientModeLinks::BkUpDir() const
{
    return bkUp_.Settings.BkUpDir;
}

void TClientModeLinks::SetBkUpDir(const QString& folder)
{
    bkUp_.Settings.BkUpDir = folder;
}
