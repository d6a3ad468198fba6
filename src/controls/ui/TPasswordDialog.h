#pragma once
// The one password prompt window: the program's own prompts and the password prompt server's look and behave
// the same. A red window with the action in bold white, a password edit that shows "*" for every character, a
// line that says "wrong password" with the tries left, the default "OK" and "Cancel".
//
// OK or Return hands the typed text to the prompt's tries (TPasswordTries) and shows the verdict: a wrong
// password empties the edit and leaves the window up for another try; the right one, or the last wrong one,
// closes it. Cancel, Escape and the window's close button end it without judging. Finished tells the outcome
// once; the edit is emptied whenever the window closes, so no password stays in a window.
//
// Qt Widgets and the tries only (no dictionary): the caller gives the texts in the user's language, so the
// password prompt server compiles this file in as it is.

#include "platform/secret/PasswordTries.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

class TPasswordDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 235;

    explicit TPasswordDialog(QWidget* parent = nullptr);

    // Shows the prompt and returns at once; Finished follows. The tries must outlive the prompt.
    void Open(const QString& title, const QString& action, TPasswordTries& tries, const TPasswordTexts& texts = {});
    // Shows the prompt modally; true when the right password was given.
    bool Run(const QString& title, const QString& action, TPasswordTries& tries, const TPasswordTexts& texts = {});
    // Closes the prompt without an outcome (its asker has gone or waited too long); the tries stay open.
    void Abort();

    QLabel* lbl_Act = nullptr;
    QLineEdit* ed_Psw = nullptr;
    QLabel* lbl_Wrong = nullptr;
    QPushButton* BtB_Close = nullptr;
    QPushButton* BtB_Cancel = nullptr;
    QLineEdit* Edit() const { return ed_Psw; }
    QString Typed() const;

Q_SIGNALS:
    void Asked(); // the prompt is up and waits for the person
    void Finished(bool passed);

protected:
    void done(int result) override;
    bool event(QEvent* e) override;

private:
    void answer();
    void applyTexts(const TPasswordTexts& texts);

    TPasswordTries* tries_ = nullptr;
    QString wrongText_;
    bool silent_ = false;
};
