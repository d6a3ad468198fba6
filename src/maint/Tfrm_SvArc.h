#pragma once
// Tfrm_SvArc: the archive (core object; its widget attaches later).

#include <QObject>

class TRegDisp;

class Tfrm_SvArc : public QObject {
    Q_OBJECT
public:
    explicit Tfrm_SvArc(QObject* parent = nullptr);
    ~Tfrm_SvArc() override;

    // The one instance of the run (nullptr before it is created and after it is freed).
    static Tfrm_SvArc* Instance();

    // The window's configuration dispatcher.
    TRegDisp* RegDisp() const { return regDisp_; }

private:
    void CompleteLoad();
    void CfgDflt();
    void CfgLoad(TRegDisp* sender);
    void CfgSave(TRegDisp* sender);

    TRegDisp* regDisp_ = nullptr;
};
