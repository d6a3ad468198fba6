#pragma once
// Tfrm_SvDBRev: the database revision (core object; its widget attaches later).

#include "config/TWindowCore.h"

class Tfrm_SvDBRev : public TWindowCore, public TOneInstance<Tfrm_SvDBRev> {
    Q_OBJECT
public:
    explicit Tfrm_SvDBRev(QObject* parent = nullptr);
};
