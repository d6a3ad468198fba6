#pragma once
// The one place that decides how numbers are written for the user: in the program's language, not the system's.
// In Russian "1234,5" (decimal comma), in English "1234.5", whatever LANG says; thousands are not separated. Dates and times keep the
// system's formats; machine-readable output (sorvactl, files) keeps QLocale::c().

#include <QLocale>

// The number format of the current language (LangState::CurrentLanguage()); of `language` in the second form.
QLocale NumberLocale();
QLocale NumberLocale(int language);
