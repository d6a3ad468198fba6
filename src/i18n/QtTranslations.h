#pragma once
// Qt's own texts (file dialog, message box buttons, context menus of edits) in the program's language: Qt's
// translation of the additional language is installed on the application while that language is active.

#include "kernel/TMessenger.h"

#include <QString>

class QCoreApplication;

namespace QtTranslations {

// The base name of Qt's translation file of a language ("qtbase_ru"); empty for the default language (English,
// Qt's own).
QString FileBaseName(int language);

// Installs Qt's translation of the language on the application (and removes it for the default language).
// False when the translation file is not installed (Qt's texts then stay English). Main thread only.
bool Apply(int language);

// Applies the current language now and again whenever the hub announces another one, for the application's life.
void Follow(QCoreApplication& app, TMessenger& hub = Messenger());

} // namespace QtTranslations
