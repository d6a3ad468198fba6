#include "cidserver/NuvRegistration.h"

#include "cidserver/NuvInterfaceXml.h"
#include "cidserver/NuvServer.h"
#include "pwserver/ZnRegistration.h"

namespace NuvRegistration {

namespace {

QString ServiceFile()
{
    return ZnRegistration::ServiceDir() + TNuvServer::BusName() + QStringLiteral(".service");
}

QString InterfaceFile()
{
    return ZnRegistration::InterfaceDir() + QStringLiteral("NUV.INuvOLE.xml");
}

} // namespace

QStringList RegisteredFiles()
{
    return {ServiceFile(), InterfaceFile()};
}

bool Register(const QString& exePath, QString* error)
{
    if (!ZnRegistration::ExecPathUsable(exePath, error))
        return false;
    return ZnRegistration::WriteFile(
               ServiceFile(), ZnRegistration::ServiceFileText(TNuvServer::BusName(), exePath, QStringLiteral("NuvOLE")),
               error)
        && ZnRegistration::WriteFile(InterfaceFile(), ZnRegistration::InterfaceFileText(NUV_INUVOLE_XML), error);
}

bool Unregister(QString* error)
{
    return ZnRegistration::RemoveFiles(RegisteredFiles(), error);
}

} // namespace NuvRegistration
