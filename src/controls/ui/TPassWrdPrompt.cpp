/*
 * Passes the gate's question on to the shared prompt under the application's title.
 */
#include "controls/ui/TPassWrdPrompt.h"

#include "shell/Tfrm_SvMain.h"

void TPassWrdPrompt::Ask(const QString& action, TPasswordTries& tries)
{
    passWrd_.Ask(Tfrm_SvMain::AppTitle(), action, tries);
}
