#pragma once
// The product's name: window and message titles, and the folder and file names made from it
// ("$XDG_DATA_HOME/Sorvane-VX/", "Sorvane-VX.reg"). The version is the kernel's (kernel/Version.h).

#include <QString>

inline QString ProductName()
{
    return QStringLiteral("Sorvane-VX");
}
