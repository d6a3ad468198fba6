#pragma once
// The program's own icons: SVG files under the resource folder's "icons/" (drawn for this program, crisp at
// any scale). A missing file gives an empty icon, never an error.

#include <QIcon>
#include <QString>

// The resource folder's icon file of that name ("sorva", "00000101"): ShareDir() + "icons/" + name + ".svg".
QString IconFile(const QString& name);
QIcon SvgIcon(const QString& name);
// A button image with a pressed (checked) variant: name + "_up" and name + "_down".
QIcon TwoStateIcon(const QString& name);
