#pragma once
// Tfrm_SysJrn: the system journal window (core object; its widget attaches later). Its configuration
// dispatcher is attached by the application assembly.

#include <QObject>
#include <QString>

class Tfrm_SysJrn : public QObject {
    Q_OBJECT
public:
    explicit Tfrm_SysJrn(QObject* parent = nullptr);
    ~Tfrm_SysJrn() override;

    // The one instance of the run.
    static Tfrm_SysJrn* Instance();

    // Short name (file name without folder) of the journal the window shows.
    QString ShownName;
};
