#include "i18n/NumberLocale.h"

#include "i18n/LangState.h"

QLocale NumberLocale()
{
    return NumberLocale(LangState::CurrentLanguage());
}

QLocale NumberLocale(int language)
{
    QLocale locale = LangState::Normalized(language) == lnAdditional ? QLocale(QLocale::Russian, QLocale::Russia)
                                                                     : QLocale(QLocale::English, QLocale::UnitedStates);
    // Digits as the program has always written them: no separator between thousands ("12345").
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}
