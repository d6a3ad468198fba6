#pragma once
// Tfrm_SvPack: the packing window and owner of the packing thread, the channel buffer names and the recorded-list counters (core object; its widget attaches later).

#include <QObject>

class TRegDisp;

class Tfrm_SvPack : public QObject {
    Q_OBJECT
public:
    explicit Tfrm_SvPack(QObject* parent = nullptr);
    ~Tfrm_SvPack() override;

    // The one instance of the run (nullptr before it is created and after it is freed).
    static Tfrm_SvPack* Instance();

    // The window's configuration dispatcher.
    TRegDisp* RegDisp() const { return regDisp_; }

private:
    void CompleteLoad();
    void CfgLoad(TRegDisp* sender);
    void CfgSave(TRegDisp* sender);

    TRegDisp* regDisp_ = nullptr;
};
