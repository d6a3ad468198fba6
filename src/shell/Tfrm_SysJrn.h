#pragma once
// Tfrm_SysJrn: the system journal window (core object; its widget attaches later). Its configuration
// dispatcher is attached by the application assembly.

#include "shell/kernel/TOneInstance.h"

#include <QObject>
#include <QString>

class Tfrm_SysJrn : public QObject, public TOneInstance<Tfrm_SysJrn> {
    Q_OBJECT
public:
    explicit Tfrm_SysJrn(QObject* parent = nullptr);

    // Short name (file name without folder) of the journal the window shows.
    QString ShownName;
};
