#pragma once
// TPassWrd: the in-process password prompt. It shows the one password window (TPasswordDialog) titled
// "title - Password" with the action, modally, over the window it belongs to (its parent), with the texts in
// the current language, and asks until the tries have an outcome. An empty expected password lets the action
// through without a window.

#include "controls/ui/TPasswordDialog.h"

#include <QObject>
#include <QPointer>
#include <QString>

class TPasswordTries;

// The prompt's texts in the current language.
TPasswordTexts PasswordTextsNow();

class TPassWrd : public QObject {
    Q_OBJECT
public:
    // isStatic: the window is made once, now, and reused; otherwise made for each prompt and freed after it.
    // A widget parent is the window the prompt is centred on.
    explicit TPassWrd(QObject* parent = nullptr, bool isStatic = true);
    ~TPassWrd() override;

    bool Static() const { return static_; }
    int Lang = 0;

    // Asks until the tries have an outcome (the password gate's way).
    void Ask(const QString& title, const QString& action, TPasswordTries& tries);
    // One question with tries of its own: true when the right password was given.
    bool Execute(const QString& title, const QString& action, const QString& expected);

    // The window of the prompt that is open (tests type into it); nullptr when none is open.
    TPasswordDialog* OpenDialog() const { return open_; }

private:
    QWidget* owner() const;
    bool static_;
    QPointer<TPasswordDialog> dialog_;
    TPasswordDialog* open_ = nullptr;
};
