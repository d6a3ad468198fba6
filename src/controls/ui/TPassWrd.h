#pragma once
// TPassWrd: the in-process password prompt. Execute shows "title - Password" with the action and a masked edit,
// modally, and answers whether the typed text is the expected password (DialogRules). An empty expected
// password lets the action through without a window. The edit is emptied after every prompt, so a password
// never stays in a window.

#include <QDialog>
#include <QObject>
#include <QString>

#include <memory>

class QLabel;
class QLineEdit;

class TPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordDialog(QWidget* parent = nullptr);
    void Prepare(const QString& title, const QString& action);
    QString Typed() const;
    void Clear();
    QLineEdit* Edit() const { return edit_; }

private:
    QLabel* action_ = nullptr;
    QLineEdit* edit_ = nullptr;
};

class TPassWrd : public QObject {
    Q_OBJECT
public:
    // isStatic: the window is made once, now, and reused; otherwise made for each prompt and freed after it.
    explicit TPassWrd(QObject* parent = nullptr, bool isStatic = true);
    ~TPassWrd() override;

    bool Static() const { return static_; }
    int Lang = 0;

    bool Execute(const QString& title, const QString& action, const QString& expected);

    // The window of the prompt that is open (tests type into it); nullptr when none is open.
    TPasswordDialog* OpenDialog() const { return open_; }

private:
    bool static_;
    std::unique_ptr<TPasswordDialog> dialog_;
    TPasswordDialog* open_ = nullptr;
};
