#pragma once
// The database window's dialogs answered by the test: registered with the core from construction (over the
// window's own, when one exists) until the stub is destroyed; each answer is the test's function, or No /
// cancelled / nothing when that is not set.

#include "browser/Tfrm_SvDbGr.h"

#include <functional>

class TDbGrDialogsStub final : public IDbGrDialogs {
public:
    explicit TDbGrDialogsStub(Tfrm_SvDbGr& core)
        : Registration(core.RegisterDialogs(*this))
    {
    }

    std::function<bool(const QString& label, const QString& expected)> OnPassword;
    std::function<bool(const QString& question)> OnConfirm;
    std::function<bool(QDate& date)> OnDate;
    std::function<bool(QTime& time)> OnTime;
    std::function<void(const QString& title, const QString& text, int delayMs)> OnInform;
    std::function<void(const QString& text)> OnAlert;
    QString LastDetail; // what the last question showed under it
    TRegistration Registration;

    void Ask(const QString& label, TPasswordTries& tries) override
    {
        tries.Settle(OnPassword && OnPassword(label, tries.Expected()));
    }
    bool Confirm(const QString& question, const QString& detail) override
    {
        LastDetail = detail;
        return OnConfirm && OnConfirm(question);
    }
    bool AskDate(QDate& date) override { return OnDate && OnDate(date); }
    bool AskTime(QTime& time) override { return OnTime && OnTime(time); }
    void Inform(const QString& title, const QString& text, int delayMs) override
    {
        if (OnInform)
            OnInform(title, text, delayMs);
    }
    void Alert(const QString& text) override
    {
        if (OnAlert)
            OnAlert(text);
    }
};
