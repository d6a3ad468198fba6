#pragma once
// Tfrm_SvPack: the packing window and owner of the packing thread and of the hand-over between capture and
// packing (channel buffer names, recorded lists and their counters) (core object; its widget attaches later).

#include "capture/THandOver.h"
#include "config/Cfg.h"
#include "config/TWindowCore.h"

#include <QObject>
#include <QString>

class Tfrm_SvPack : public TWindowCore, public TOneInstance<Tfrm_SvPack> {
    Q_OBJECT
public:
    explicit Tfrm_SvPack(QObject* parent = nullptr);

    // The hand-over of the run: the sound card settings and the recorder are given it.
    THandOver& HandOver() { return handOver_; }

private:
    THandOver handOver_;
};
