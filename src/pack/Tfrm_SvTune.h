#pragma once
// Tfrm_SvTune: the pack tuning (core object; its widget attaches later).

#include <QObject>

class Tfrm_SvTune : public QObject {
    Q_OBJECT
public:
    explicit Tfrm_SvTune(QObject* parent = nullptr);
    ~Tfrm_SvTune() override;

    // The one instance of the run (nullptr before it is created and after it is freed).
    static Tfrm_SvTune* Instance();
};
