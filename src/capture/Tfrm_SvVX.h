#pragma once
// Tfrm_SvVX: the sound card settings; owns the voice activation switch (core object; its widget attaches later).

#include <QObject>

class TRegDisp;

class Tfrm_SvVX : public QObject {
    Q_OBJECT
public:
    explicit Tfrm_SvVX(QObject* parent = nullptr);
    ~Tfrm_SvVX() override;

    // The one instance of the run (nullptr before it is created and after it is freed).
    static Tfrm_SvVX* Instance();

    // The window's configuration dispatcher.
    TRegDisp* RegDisp() const { return regDisp_; }

private:
    void CompleteIni();
    void CompleteLoad();
    void CfgLoad(TRegDisp* sender);
    void CfgSave(TRegDisp* sender);

    TRegDisp* regDisp_ = nullptr;
};
