#pragma once
// Tfrm_SvPlr: the player (core object; its widget attaches later).

#include <QObject>

class TRegDisp;

class Tfrm_SvPlr : public QObject {
    Q_OBJECT
public:
    explicit Tfrm_SvPlr(QObject* parent = nullptr);
    ~Tfrm_SvPlr() override;

    // The one instance of the run (nullptr before it is created and after it is freed).
    static Tfrm_SvPlr* Instance();

    // The window's configuration dispatcher.
    TRegDisp* RegDisp() const { return regDisp_; }

private:
    void CfgDflt();
    void CfgLoad(TRegDisp* sender);
    void CfgSave(TRegDisp* sender);

    TRegDisp* regDisp_ = nullptr;
};
