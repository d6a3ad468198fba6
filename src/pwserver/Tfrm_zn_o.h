#pragma once
// The red password prompt of the server: the action named in a bold white label, a password edit that shows
// "*" for every character, and a default "OK" button. It is shown modally on request and reports the typed
// text once when it closes (OK, Return, Escape or the close button); the edit is cleared afterwards.

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

class Tfrm_zn_o : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 235;
    static constexpr int kHeight = 111;

    explicit Tfrm_zn_o(QWidget* parent = nullptr);

    // Shows the prompt with this caption and action text and returns at once; Answered follows.
    void Ask(const QString& caption, const QString& action);
    // Closes the prompt without an answer (its asker has gone or waited too long).
    void Cancel();

    QLabel* lbl_Act = nullptr;
    QLineEdit* ed_Psw = nullptr;
    QPushButton* BtB_Close = nullptr;

Q_SIGNALS:
    void Asked(); // the prompt is up and waits for the person
    void Answered(const QString& typed);

protected:
    void done(int result) override;
    bool event(QEvent* e) override;

private:
    bool FSilent = false;
};
