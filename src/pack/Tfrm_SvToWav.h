#pragma once
// Tfrm_SvToWav: the conversion to WAV (core object; its widget attaches later).

#include <QObject>

class Tfrm_SvToWav : public QObject {
    Q_OBJECT
public:
    explicit Tfrm_SvToWav(QObject* parent = nullptr);
    ~Tfrm_SvToWav() override;

    // The one instance of the run (nullptr before it is created and after it is freed).
    static Tfrm_SvToWav* Instance();
};
