#pragma once
// Tfrm_SvTune: the pack tuning (core object; its widget attaches later).

#include "config/TWindowCore.h"

class Tfrm_SvTune : public TWindowCore, public TOneInstance<Tfrm_SvTune> {
    Q_OBJECT
public:
    explicit Tfrm_SvTune(QObject* parent = nullptr);
};
