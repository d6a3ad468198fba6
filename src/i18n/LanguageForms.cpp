/*
 * Chooses a plural form by the number of forms in the text and writes the count into it in a given
 * locale; Plural first sends the text through the dictionary.
 */
#include "i18n/LanguageForms.h"

#include "i18n/LangState.h"
#include "i18n/TDict.h"

#include <QStringList>

namespace LanguageForms {

int PluralIndex(qint64 count, int forms)
{
    const qint64 n = count < 0 ? -count : count;
    switch (forms) {
    case 2: return n == 1 ? 0 : 1;
    case 3: {
        const qint64 tens = n % 100;
        const qint64 ones = n % 10;
        if (ones == 1 && tens != 11)
            return 0;
        // 22 takes the second form, but 12 and 112 (both 12 in the last two digits) fall through
        // to the third.
        if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14))
            return 1;
        return 2;
    }
    default: return 0;
    }
}

QString PluralText(const QString& text, qint64 count, const QLocale& locale)
{
    const QStringList forms = text.split(QLatin1Char('|'));
    // split gives at least one part and the index stays below the number of parts, so the access
    // is in range.
    QString form = forms[PluralIndex(count, int(forms.size()))];
    return form.replace(QLatin1String("%1"), locale.toString(count));
}

QString Plural(const QString& english, qint64 count)
{
    return PluralText(Dict().Translate(english), count, NumberLocale());
}

QLocale NumberLocale()
{
    return LangState::CurrentLanguage() == lnAdditional ? QLocale(QLocale::Russian, QLocale::Russia) : QLocale();
}

} // namespace LanguageForms
