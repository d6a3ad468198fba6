#pragma once
// Tfrm_SvBuf: the buffer initialisation (core object; its widget attaches later).

#include <QObject>

class TRegDisp;

class Tfrm_SvBuf : public QObject {
    Q_OBJECT
public:
    explicit Tfrm_SvBuf(QObject* parent = nullptr);
    ~Tfrm_SvBuf() override;

    // The one instance of the run (nullptr before it is created and after it is freed).
    static Tfrm_SvBuf* Instance();

    // The window's configuration dispatcher.
    TRegDisp* RegDisp() const { return regDisp_; }

private:

    TRegDisp* regDisp_ = nullptr;
};
