#pragma once
// A password prompt for tests: registered with the password gate from its construction (as the in-process
// or the server prompt) until it is destroyed or its Registration is reset; Answer decides, as a prompt that
// judges elsewhere does (the gate's tries are settled with it).

#include "config/PasswordGate.h"

#include <QStringList>

#include <functional>

class TTestPrompt final : public IPasswordPrompt {
public:
    explicit TTestPrompt(std::function<bool(const QString& action, const QString& expected)> answer,
                         TPromptWay way = TPromptWay::InProcess)
        : Answer(std::move(answer))
        , Registration(PasswordGate().RegisterPrompt(way, *this))
    {
    }
    void Ask(const QString& action, TPasswordTries& tries) override
    {
        Actions.append(action);
        tries.Settle(Answer(action, tries.Expected()));
    }

    std::function<bool(const QString& action, const QString& expected)> Answer;
    QStringList Actions; // the actions asked, in order
    TRegistration Registration;
};
