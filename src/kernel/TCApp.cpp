/*
 * Finds the running executable through Qt when an application object exists, and through the
 * /proc/self/exe link otherwise.
 */
#include "kernel/TCApp.h"

#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QFileInfo>

QString TCApp::ExeName()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString TCApp::ExePath()
{
    return AppPaths::ExeDir();
}
