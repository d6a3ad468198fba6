#pragma once
// Tfrm_SvStat: the statistics (core object; its widget attaches later).

#include <QObject>

class TRegDisp;

class Tfrm_SvStat : public QObject {
    Q_OBJECT
public:
    explicit Tfrm_SvStat(QObject* parent = nullptr);
    ~Tfrm_SvStat() override;

    // The one instance of the run (nullptr before it is created and after it is freed).
    static Tfrm_SvStat* Instance();

    // The window's configuration dispatcher.
    TRegDisp* RegDisp() const { return regDisp_; }

private:
    void CompleteIni();
    void CfgDflt();
    void CfgLoad(TRegDisp* sender);
    void CfgSave(TRegDisp* sender);

    TRegDisp* regDisp_ = nullptr;
};
