#pragma once
// Tfrm_SvBkUp: the backup (core object; its widget attaches later).

#include "config/TWindowCore.h"

class Tfrm_SvBkUp : public TWindowCore, public TOneInstance<Tfrm_SvBkUp> {
    Q_OBJECT
public:
    explicit Tfrm_SvBkUp(QObject* parent = nullptr);
};
