/*
 * Asks for a password in an application-modal window and hands the typed text over by signal. Ask
 * fills and shows the dialog without blocking; OK, Escape and the close button all end in done,
 * which reads the edit, clears it and emits Answered. Cancel takes the same way with FSilent set,
 * so the window closes but no answer goes out.
 */
#include "pwserver/Tfrm_zn_o.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

Tfrm_zn_o::Tfrm_zn_o(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frm_zn_o"));
    setFixedSize(kWidth, kHeight);
    setWindowModality(Qt::ApplicationModal);
    setWindowIcon(QApplication::windowIcon());

    QPalette red = palette();
    red.setColor(QPalette::Window, Qt::red);
    setPalette(red);
    setAutoFillBackground(true);

    lbl_Act = new QLabel(QStringLiteral("Action"), this);
    lbl_Act->setObjectName(QStringLiteral("lbl_Act"));
    lbl_Act->setGeometry(8, 8, kWidth - 16, 20);
    QPalette white = lbl_Act->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    lbl_Act->setPalette(white);
    QFont bold = lbl_Act->font();
    bold.setBold(true);
    lbl_Act->setFont(bold);

    ed_Psw = new QLineEdit(this);
    ed_Psw->setObjectName(QStringLiteral("ed_Psw"));
    ed_Psw->setGeometry(8, 34, kWidth - 16, 24);
    ed_Psw->setEchoMode(QLineEdit::Password);
    ed_Psw->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // '*'

    BtB_Close = new QPushButton(QStringLiteral("OK"), this);
    BtB_Close->setObjectName(QStringLiteral("BtB_Close"));
    // Centred: (235 - 75) / 2 gives 80 pixels on either side of the button.
    BtB_Close->setGeometry((kWidth - 75) / 2, 70, 75, 28);
    BtB_Close->setDefault(true);
    BtB_Close->setAutoDefault(true);
    connect(BtB_Close, &QPushButton::clicked, this, &QDialog::accept);

    setTabOrder(ed_Psw, BtB_Close);
}

void Tfrm_zn_o::Ask(const QString& caption, const QString& action)
{
    setWindowTitle(caption);
    lbl_Act->setText(action);
    ed_Psw->clear();
    show();
    raise();
    activateWindow();
    ed_Psw->setFocus();
    Q_EMIT Asked();
}

void Tfrm_zn_o::Cancel()
{
    if (!isVisible())
        return;
    FSilent = true;
    reject();
    FSilent = false;
}

void Tfrm_zn_o::done(int result)
{
    // Read before QDialog::done hides the window; a call on a prompt that is already hidden must
    // not produce an answer.
    const bool wasShown = isVisible();
    QDialog::done(result);
    const QString typed = ed_Psw->text();
    // The text is copied first and wiped before the signal, so a receiver already finds the edit
    // empty.
    ed_Psw->clear();
    if (wasShown && !FSilent)
        Q_EMIT Answered(typed);
}

bool Tfrm_zn_o::event(QEvent* e)
{
    // Coming back to the window puts the cursor in the edit again, even if the button had the
    // focus before.
    if (e->type() == QEvent::WindowActivate)
        ed_Psw->setFocus();
    return QDialog::event(e);
}
