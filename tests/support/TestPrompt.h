#pragma once
// A password prompt for tests: registered with the password gate from its construction (as the in-process
// or the server prompt) until it is destroyed or its Registration is reset; Answer decides.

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
    bool Ask(const QString& action, const QString& expected) override
    {
        Actions.append(action);
        return Answer(action, expected);
    }

    std::function<bool(const QString& action, const QString& expected)> Answer;
    QStringList Actions; // the actions asked, in order
    TRegistration Registration;
};
