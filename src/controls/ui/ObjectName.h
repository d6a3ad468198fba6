#pragma once
// Widgets carry the object names the language file and the tests know them by.

#include <QString>

// Names the widget and hands it back, so a layout line creates, names and places it at once.
template <typename W> W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
