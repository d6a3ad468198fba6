#pragma once
// Objects of the class "zn_o.PavexSrv": a set of service members that all succeed and do nothing.

#include "pwserver/ZnInterfaceXml.h"

#include <QDBusContext>
#include <QObject>
#include <QString>

class TZnServer;

class PavexSrv : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "zn_o.IPavexSrv")
    Q_CLASSINFO("D-Bus Introspection", ZN_O_IPAVEXSRV_XML)
public:
    explicit PavexSrv(TZnServer* server, QObject* parent = nullptr);

public Q_SLOTS:
    Q_SCRIPTABLE void SetSrvState(int wndState);
    Q_SCRIPTABLE void Busy();
    Q_SCRIPTABLE void DocOpen(const QString& fileName);
    Q_SCRIPTABLE void CfgOpen(const QString& FileName);
    Q_SCRIPTABLE void CfgSave(const QString& FileName);
    Q_SCRIPTABLE void CheckLink();

private:
    void NoteCaller();
    TZnServer* FServer;
};
