#pragma once
// The find comment's dialog: a text box (InV_Comm) and "OK" and "Cancel". Attaches to its core object: the
// core asks through it (registered for the window's life) and shows it modally, and its position is the one the
// configuration keeps.

#include "browser/Tfrm_SvFndCom.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class TFindCommentWindow : public QDialog, private IFindCommentDialog {
    Q_OBJECT
public:
    explicit TFindCommentWindow(Tfrm_SvFndCom& core, QWidget* parent = nullptr);
    ~TFindCommentWindow() override;

    // Shows the text modally; true on "OK" with the text entered.
    bool Execute(QString& text);
    // Captions and texts in the current language (done at every showing).
    void Retranslate();

    QLineEdit* TextBox() const { return text_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

private:
    bool AskText(QString& text) override { return Execute(text); }

    Tfrm_SvFndCom& core_;
    QLineEdit* text_;
    QPushButton* ok_;
    QPushButton* cancel_;
    TRegistration registration_;
};
