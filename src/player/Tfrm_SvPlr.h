#pragma once
// Tfrm_SvPlr: the player (core object; its widget attaches later).

#include "config/TWindowCore.h"

class Tfrm_SvPlr : public TWindowCore, public TOneInstance<Tfrm_SvPlr> {
    Q_OBJECT
public:
    explicit Tfrm_SvPlr(QObject* parent = nullptr);
};
