#pragma once
// Texts that change with a number ("1 call", "2 calls"; "1 запись", "2 записи", "5 записей"). The dictionary key
// holds the English forms separated by '|' (singular|plural); its translation holds the forms of its language the
// same way. The number of forms says the rule: two forms take the first for 1 only, three forms the rule of
// Russian (one: 1, 21, 31...; few: 2-4, 22-24...; many: 0, 5-20, 25-30...). A key written before it had forms
// (one English text, no '|') keeps its English text and may still have forms in its translation. "%1" in the
// chosen form becomes the number as the program's language writes it (NumberLocale).

#include <QString>
#include <QStringList>

// Index of the form for n among `forms` forms (2 or 3; any other count gives 0).
int PluralIndex(qint64 n, int forms);
// The form of `forms` (separated by '|') for n, as it stands (for a text with more than one number).
QString PluralForm(const QString& forms, qint64 n);
// The form of `forms` (separated by '|') for n, with "%1" replaced by n.
QString PluralText(const QString& forms, qint64 n);
// The same after the dictionary has translated the forms.
QString TranslatePlural(const QString& englishForms, qint64 n);
