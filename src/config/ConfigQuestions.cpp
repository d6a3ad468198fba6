/*
 * Answers the start-up questions through one installed object, which the installer must keep
 * alive, and through a static headless one while the pointer is null.
 */
#include "config/ConfigQuestions.h"

#include "i18n/TDict.h"
#include "kernel/Kernel.h"

namespace {
THeadlessQuestions headless;
IConfigQuestions* installed = nullptr;
} // namespace

int THeadlessQuestions::FirstStartLanguage(const QString&, const QString&)
{
    return IsRussianLocale() ? 1 : 0;
}

QString LanguageQuestionText(const QString& language0, const QString& language1)
{
    const QString english = QStringLiteral("Select the language of the program: [%1] or [%2]");
    const QString first = english.arg(language0, language1);
    const QString second = Dict().TranslateAdditional(english).arg(language0, language1);
    // When the dictionary has no other text for the sentence, both are equal and it is shown once.
    return second == first ? first : first + QLatin1Char('\n') + second;
}

IConfigQuestions& ConfigQuestions()
{
    return installed ? *installed : headless;
}

void SetConfigQuestions(IConfigQuestions* questions)
{
    installed = questions;
}
