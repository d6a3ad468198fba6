/*
 * Chooses among '|'-separated forms by their number, in steps that build on each other: index,
 * form, number inserted, dictionary lookup first.
 */
#include "i18n/Plural.h"

#include "i18n/NumberLocale.h"
#include "i18n/TDict.h"

#include <QLocale>

int PluralIndex(qint64 n, int forms)
{
    const qint64 a = n < 0 ? -n : n;
    if (forms == 2)
        return a == 1 ? 0 : 1;
    if (forms == 3) {
        // 21 and 101 take the first form; 11 and 111 do not.
        if (a % 10 == 1 && a % 100 != 11)
            return 0;
        if (a % 10 >= 2 && a % 10 <= 4 && (a % 100 < 12 || a % 100 > 14))
            return 1;
        return 2;
    }
    return 0;
}

QString PluralForm(const QString& forms, qint64 n)
{
    const QStringList list = forms.split(QLatin1Char('|'));
    // A text without '|' is a list of one, for which the index is 0.
    return list.at(PluralIndex(n, int(list.size())));
}

QString PluralText(const QString& forms, qint64 n)
{
    return PluralForm(forms, n).replace(QStringLiteral("%1"), NumberLocale().toString(n));
}

QString TranslatePlural(const QString& englishForms, qint64 n)
{
    return PluralText(Dict().Translate(englishForms), n);
}
