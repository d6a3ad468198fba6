#pragma once
// Tfrm_SvFndCom: the find comment (core object; its widget attaches later).

#include <QObject>

class TRegDisp;

class Tfrm_SvFndCom : public QObject {
    Q_OBJECT
public:
    explicit Tfrm_SvFndCom(QObject* parent = nullptr);
    ~Tfrm_SvFndCom() override;

    // The one instance of the run (nullptr before it is created and after it is freed).
    static Tfrm_SvFndCom* Instance();

    // The window's configuration dispatcher.
    TRegDisp* RegDisp() const { return regDisp_; }

private:
    void CfgDflt();
    void CfgLoad(TRegDisp* sender);
    void CfgSave(TRegDisp* sender);

    TRegDisp* regDisp_ = nullptr;
};
