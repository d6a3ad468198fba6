#pragma once
// Tfrm_SvToWav: the conversion to WAV (core object; its widget attaches later).

#include "config/TWindowCore.h"

class Tfrm_SvToWav : public TWindowCore, public TOneInstance<Tfrm_SvToWav> {
    Q_OBJECT
public:
    explicit Tfrm_SvToWav(QObject* parent = nullptr);
};
