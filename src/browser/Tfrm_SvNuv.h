#pragma once
// Tfrm_SvNuv: the caller-ID lookup (core object; its widget attaches later).

#include "config/TWindowCore.h"

class Tfrm_SvNuv : public TWindowCore, public TOneInstance<Tfrm_SvNuv> {
    Q_OBJECT
public:
    explicit Tfrm_SvNuv(QObject* parent = nullptr);
};
