#pragma once
// What depends on the language beyond the words: the plural form a count takes, and the locale numbers are
// written in.
//
// A text with plural forms is one dictionary entry whose forms are separated by '|', "%1" standing for the
// count:
//   <%1 channel is recording|%1 channels are recording>="Записывает %1 канал|Записывают %1 канала|Записывают %1 каналов"
// The number of forms says the rule: one form for every count; two forms (English and most languages of western
// Europe): the first for 1, the second for every other count; three forms (Russian, Ukrainian, Belarusian): the
// first for 1, 21, 31, ... (not 11), the second for 2-4, 22-24, ... (not 12-14), the third for the rest
// (0, 5-20, 25-30, ...).

#include <QLocale>
#include <QString>

namespace LanguageForms {

// The index of the form that `count` takes among `forms` forms (0 for any number of forms but 2 and 3).
int PluralIndex(qint64 count, int forms);

// The form of `text` (forms separated by '|') for `count`, with "%1" replaced by the count in `locale`'s digits.
QString PluralText(const QString& text, qint64 count, const QLocale& locale = QLocale::c());

// The text translated into the current language (the dictionary), then its form for `count`, the count written
// in NumberLocale().
QString Plural(const QString& english, qint64 count);

// The locale numbers are shown in: Russian while the additional language is on, else the system's.
QLocale NumberLocale();

} // namespace LanguageForms
