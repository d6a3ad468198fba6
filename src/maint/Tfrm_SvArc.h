#pragma once
// Tfrm_SvArc: the archive (core object; its widget attaches later).

#include "config/TWindowCore.h"

class Tfrm_SvArc : public TWindowCore, public TOneInstance<Tfrm_SvArc> {
    Q_OBJECT
public:
    explicit Tfrm_SvArc(QObject* parent = nullptr);
};
