#pragma once
// Tfrm_SvDBRev: the database revision (core object; its widget attaches later).

#include <QObject>

class TRegDisp;

class Tfrm_SvDBRev : public QObject {
    Q_OBJECT
public:
    explicit Tfrm_SvDBRev(QObject* parent = nullptr);
    ~Tfrm_SvDBRev() override;

    // The one instance of the run (nullptr before it is created and after it is freed).
    static Tfrm_SvDBRev* Instance();

    // The window's configuration dispatcher.
    TRegDisp* RegDisp() const { return regDisp_; }

private:
    void CompleteLoad();
    void CfgLoad(TRegDisp* sender);
    void CfgSave(TRegDisp* sender);

    TRegDisp* regDisp_ = nullptr;
};
