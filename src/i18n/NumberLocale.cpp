#include "i18n/NumberLocale.h"

#include "i18n/LangState.h"

QLocale NumberLocale()
{
    return NumberLocale(LangState::CurrentLanguage());
}

QLocale NumberLocale(int language)
{
    if (LangState::Normalized(language) == lnAdditional)
        return QLocale(QLocale::Russian, QLocale::Russia);
    return QLocale(QLocale::English, QLocale::UnitedStates);
}
