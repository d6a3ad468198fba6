/*
 * Turns bare icon names into file paths and QIcon objects.
 */
#include "controls/ui/Icons.h"

#include "platform/AppPaths.h"

#include <QFileInfo>

QString IconFile(const QString& name)
{
    return AppPaths::ShareDir() + QStringLiteral("icons/") + name + QStringLiteral(".svg");
}

QIcon SvgIcon(const QString& name)
{
    const QString file = IconFile(name);
    // A QIcon given a missing path would not be null, so the check keeps isNull() meaningful.
    return QFileInfo::exists(file) ? QIcon(file) : QIcon();
}

QIcon TwoStateIcon(const QString& name)
{
    QIcon icon;
    // Active, used under the mouse, gets the same pair as Normal.
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Active}) {
        icon.addFile(IconFile(name + QStringLiteral("_up")), QSize(), mode, QIcon::Off);
        icon.addFile(IconFile(name + QStringLiteral("_down")), QSize(), mode, QIcon::On);
    }
    return icon;
}
