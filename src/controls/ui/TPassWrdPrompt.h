#pragma once
// The in-process password prompt (TPassWrd) as the password gate asks it: "Sorvane-VX - Password" with the
// action, over the window that owns the prompt.

#include "config/PasswordGate.h"
#include "controls/ui/TPassWrd.h"

class TPassWrdPrompt final : public IPasswordPrompt {
public:
    explicit TPassWrdPrompt(TPassWrd& passWrd)
        : passWrd_(passWrd)
    {
    }
    void Ask(const QString& action, TPasswordTries& tries) override;

private:
    TPassWrd& passWrd_;
};
