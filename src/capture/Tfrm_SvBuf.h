#pragma once
// Tfrm_SvBuf: the buffer initialisation (core object; its widget attaches later).

#include "config/TWindowCore.h"

class Tfrm_SvBuf : public TWindowCore, public TOneInstance<Tfrm_SvBuf> {
    Q_OBJECT
public:
    explicit Tfrm_SvBuf(QObject* parent = nullptr);
};
