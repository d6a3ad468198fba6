#include "config/ConfigQuestions.h"

#include "kernel/Kernel.h"

namespace {
THeadlessQuestions headless;
IConfigQuestions* installed = nullptr;
} // namespace

int THeadlessQuestions::FirstStartLanguage(const QString&, const QString&)
{
    return IsRussianLocale() ? 1 : 0;
}

IConfigQuestions& ConfigQuestions()
{
    return installed ? *installed : headless;
}

void SetConfigQuestions(IConfigQuestions* questions)
{
    installed = questions;
}
