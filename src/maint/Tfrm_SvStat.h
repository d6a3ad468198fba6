#pragma once
// Tfrm_SvStat: the statistics (core object; its widget attaches later).

#include "config/TWindowCore.h"

class Tfrm_SvStat : public TWindowCore, public TOneInstance<Tfrm_SvStat> {
    Q_OBJECT
public:
    explicit Tfrm_SvStat(QObject* parent = nullptr);
};
