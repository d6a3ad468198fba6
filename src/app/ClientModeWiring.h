#pragma once
// What client mode (browser/ClientMode.h) reaches outside the database browser, registered for the life of the
// recorder's core: the voice activation switch's channel states and restart, and the folders of the archive and
// the backup.

#include "browser/ClientMode.h"
#include "kernel/Provided.h"

class Tfrm_SvVX;
class Tfrm_SvArc;
class Tfrm_SvBkUp;

class TClientModeLinks final : public IClientModeRecording, public IClientModeFolders {
public:
    // Registers itself with `client` until it is freed.
    TClientModeLinks(TClientMode& client, Tfrm_SvVX& vx, Tfrm_SvArc& arc, Tfrm_SvBkUp& bkUp);
    TClientModeLinks(const TClientModeLinks&) = delete;
    TClientModeLinks& operator=(const TClientModeLinks&) = delete;
    ~TClientModeLinks() = default;

    TRecMode RecState(int ch) const override;
    void SetRecState(int ch, TRecMode state) override;
    void RestartRecording() override;
    QString ArcDir() const override;
    void SetArcDir(const QString& folder) override;
    QString BkUpDir() const override;
    void SetBkUpDir(const QString& folder) override;

private:
    Tfrm_SvVX& vx_;
    Tfrm_SvArc& arc_;
    Tfrm_SvBkUp& bkUp_;
    TRegistration recording_;
    TRegistration folders_;
};
