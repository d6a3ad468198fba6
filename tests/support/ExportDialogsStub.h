#pragma once
// The export's dialogs answered by the test: registered with the export core from construction until the stub is
// destroyed. Each answer is the test's function when set; otherwise the call goes on to the dialogs that served
// before the stub (a view's), or, with none, the file dialog takes the suggested name in the offered folder, a
// question is answered No and nothing is shown.

#include "pack/Tfrm_SvToWav.h"

#include <functional>

class TExportDialogsStub final : public IExportDialogs {
public:
    explicit TExportDialogsStub(Tfrm_SvToWav& core)
        : Before(core.Dialogs())
        , Registration(core.RegisterDialogs(*this))
    {
    }

    std::function<bool(const QString& folder, const QString& name, TExportFormat& format, QString& chosen)> OnAskFile;
    std::function<bool(const QString& question)> OnAskReplace;
    std::function<void(const QString& text)> OnProgressStatus;
    std::function<void(qint64 part, qint64 whole)> OnProgressMove;
    std::function<void(const QString& title, const QString& line1, const QString& line2)> OnShowError;
    IExportDialogs* Before;
    TRegistration Registration;

    bool AskFile(const QString& folder, const QString& name, TExportFormat& format, QString& chosen) override
    {
        if (OnAskFile)
            return OnAskFile(folder, name, format, chosen);
        if (Before)
            return Before->AskFile(folder, name, format, chosen);
        chosen = folder + name;
        return true;
    }
    bool AskReplace(const QString& question) override
    {
        if (OnAskReplace)
            return OnAskReplace(question);
        return Before && Before->AskReplace(question);
    }
    void ProgressOpen(const QString& title) override
    {
        if (Before)
            Before->ProgressOpen(title);
    }
    void ProgressStatus(const QString& text) override
    {
        if (OnProgressStatus)
            OnProgressStatus(text);
        else if (Before)
            Before->ProgressStatus(text);
    }
    void ProgressMove(qint64 part, qint64 whole) override
    {
        if (OnProgressMove)
            OnProgressMove(part, whole);
        else if (Before)
            Before->ProgressMove(part, whole);
    }
    void ProgressClose() override
    {
        if (Before)
            Before->ProgressClose();
    }
    void ShowError(const QString& title, const QString& line1, const QString& line2) override
    {
        if (OnShowError)
            OnShowError(title, line1, line2);
        else if (Before)
            Before->ShowError(title, line1, line2);
    }
};
