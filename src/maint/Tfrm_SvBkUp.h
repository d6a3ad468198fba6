#pragma once
// Tfrm_SvBkUp: the backup (core object; its widget attaches later).

#include <QObject>

class TRegDisp;

class Tfrm_SvBkUp : public QObject {
    Q_OBJECT
public:
    explicit Tfrm_SvBkUp(QObject* parent = nullptr);
    ~Tfrm_SvBkUp() override;

    // The one instance of the run (nullptr before it is created and after it is freed).
    static Tfrm_SvBkUp* Instance();

    // The window's configuration dispatcher.
    TRegDisp* RegDisp() const { return regDisp_; }

private:
    void CompleteLoad();
    void CfgDflt();
    void CfgLoad(TRegDisp* sender);
    void CfgSave(TRegDisp* sender);

    TRegDisp* regDisp_ = nullptr;
};
