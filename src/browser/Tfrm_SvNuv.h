#pragma once
// Tfrm_SvNuv: the caller-ID lookup (core object; its widget attaches later).

#include <QObject>

class Tfrm_SvNuv : public QObject {
    Q_OBJECT
public:
    explicit Tfrm_SvNuv(QObject* parent = nullptr);
    ~Tfrm_SvNuv() override;

    // The one instance of the run (nullptr before it is created and after it is freed).
    static Tfrm_SvNuv* Instance();
};
