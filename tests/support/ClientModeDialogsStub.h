#pragma once
// Client mode's dialogs answered by the test: registered with the client mode from construction until the stub
// is destroyed; each answer is the test's function, or No / cancelled / nothing when that is not set.

#include "browser/ClientMode.h"

#include <functional>

class TClientModeDialogsStub final : public IClientModeDialogs {
public:
    explicit TClientModeDialogsStub(TClientMode& mode)
        : Registration(mode.RegisterDialogs(*this))
    {
    }

    std::function<bool(const QString& question)> OnConfirm;
    std::function<QString(const QString& title, const QString& firstFolder, const QString& filter)> OnServerFile;
    std::function<QString(const QString& firstFolder)> OnFolderFile;
    std::function<void(const QString& text)> OnInform;
    std::function<void(const QString& text)> OnError;
    TRegistration Registration;

    bool Confirm(const QString& question) override { return OnConfirm && OnConfirm(question); }
    QString AskServerFile(const QString& title, const QString& firstFolder, const QString& filter) override
    {
        return OnServerFile ? OnServerFile(title, firstFolder, filter) : QString();
    }
    QString AskFolderFile(const QString& firstFolder) override
    {
        return OnFolderFile ? OnFolderFile(firstFolder) : QString();
    }
    void Inform(const QString& text) override
    {
        if (OnInform)
            OnInform(text);
    }
    void ShowError(const QString& text) override
    {
        if (OnError)
            OnError(text);
    }
};
