#pragma once
// Tfrm_SvFndCom: the find comment (core object; its widget attaches later).

#include "config/TWindowCore.h"

class Tfrm_SvFndCom : public TWindowCore, public TOneInstance<Tfrm_SvFndCom> {
    Q_OBJECT
public:
    explicit Tfrm_SvFndCom(QObject* parent = nullptr);
};
