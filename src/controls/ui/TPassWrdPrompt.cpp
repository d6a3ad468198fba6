#include "controls/ui/TPassWrdPrompt.h"

#include "shell/Tfrm_SvMain.h"

bool TPassWrdPrompt::Ask(const QString& action, const QString& expected)
{
    return passWrd_.Execute(Tfrm_SvMain::AppTitle(), action, expected);
}
