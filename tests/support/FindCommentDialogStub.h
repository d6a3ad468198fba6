#pragma once
// The find comment dialog answered by the test, registered with its core until the stub is destroyed.

#include "browser/Tfrm_SvFndCom.h"

#include <functional>

class TFindCommentDialogStub final : public IFindCommentDialog {
public:
    TFindCommentDialogStub(Tfrm_SvFndCom& core, std::function<bool(QString& text)> answer)
        : Answer(std::move(answer))
        , Registration(core.RegisterDialog(*this))
    {
    }
    bool AskText(QString& text) override { return Answer(text); }

    std::function<bool(QString& text)> Answer;
    TRegistration Registration;
};
