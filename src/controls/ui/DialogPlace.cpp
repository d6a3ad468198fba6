#include "controls/ui/DialogPlace.h"

#include "config/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void PlaceOverOwner(QWidget& dialog, const QWidget* owner)
{
    const QWidget* window = owner ? owner->window() : nullptr;
    QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    dialog.adjustSize();
    const QRect place = WindowPlacement::DialogOver(window && window->isVisible() ? window->frameGeometry() : QRect(),
                                                    dialog.size(), screen->availableGeometry());
    dialog.move(place.topLeft());
}
