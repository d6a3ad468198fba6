/*
 * Shows the password window and carries what is typed to the caller's tries. Open stores a pointer
 * to the tries, resets the fields and shows the window; Run does the same and then blocks in a
 * modal loop. OK leads to answer, which lets the tries judge the text and either keeps the window
 * up or closes it. Accepting, rejecting and aborting all end in done, which wipes the edit, lets
 * go of the tries and reports the outcome.
 */
#include "controls/ui/TPasswordDialog.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

TPasswordDialog::TPasswordDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frm_PassWrd"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowModality(Qt::ApplicationModal);

    // Red with white text in either palette: the prompt stands out from every other window.
    QPalette red = palette();
    red.setColor(QPalette::Window, Qt::red);
    red.setColor(QPalette::WindowText, Qt::white);
    setPalette(red);
    setAutoFillBackground(true);

    lbl_Act = new QLabel(QStringLiteral("Action"), this);
    lbl_Act->setObjectName(QStringLiteral("lbl_Act"));
    lbl_Act->setWordWrap(true);
    // The 16 are the two side margins of 8 set on the layout below, so the label is at least 235 -
    // 16 = 219 wide.
    lbl_Act->setMinimumSize(kMinWidth - 16, 20);
    QFont bold = lbl_Act->font();
    bold.setBold(true);
    lbl_Act->setFont(bold);

    ed_Psw = new QLineEdit(this);
    ed_Psw->setObjectName(QStringLiteral("ed_Psw"));
    ed_Psw->setEchoMode(QLineEdit::Password);
    ed_Psw->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // '*'
    QPalette edit = ed_Psw->palette(); // the edit keeps the platform's own colours
    // Child widgets inherit the white text set on the window, so the edit and the buttons below
    // take their text colours from the application again.
    edit.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
    ed_Psw->setPalette(edit);

    // Empty until a wrong try; its line is kept, so the window does not jump.
    lbl_Wrong = new QLabel(this);
    lbl_Wrong->setObjectName(QStringLiteral("lbl_Wrong"));
    lbl_Wrong->setFont(bold);
    lbl_Wrong->setMinimumHeight(lbl_Wrong->fontMetrics().height());

    BtB_Close = new QPushButton(this);
    BtB_Close->setObjectName(QStringLiteral("BtB_Close"));
    BtB_Close->setDefault(true);
    BtB_Close->setAutoDefault(true);
    BtB_Cancel = new QPushButton(this);
    BtB_Cancel->setObjectName(QStringLiteral("BtB_Cancel"));
    // Return therefore stays with OK even while Cancel has the focus.
    BtB_Cancel->setAutoDefault(false);
    for (QPushButton* b : {BtB_Close, BtB_Cancel}) {
        QPalette p = b->palette();
        p.setColor(QPalette::ButtonText, QApplication::palette().color(QPalette::ButtonText));
        b->setPalette(p);
        b->setMinimumSize(75, 28);
    }
    connect(BtB_Close, &QPushButton::clicked, this, &TPasswordDialog::answer);
    // The edit's Return is OK's click (the default button).
    connect(BtB_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(lbl_Act);
    layout->addWidget(ed_Psw);
    layout->addWidget(lbl_Wrong);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(BtB_Close);
    buttons->addWidget(BtB_Cancel);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize); // a fixed border that fits the texts of either language

    setTabOrder(ed_Psw, BtB_Close);
    setTabOrder(BtB_Close, BtB_Cancel);
    applyTexts({});
}

void TPasswordDialog::applyTexts(const TPasswordTexts& texts)
{
    BtB_Close->setText(texts.ok);
    BtB_Cancel->setText(texts.cancel);
    wrongText_ = texts.wrong;
}

void TPasswordDialog::Open(const QString& title, const QString& action, TPasswordTries& tries,
                           const TPasswordTexts& texts)
{
    // Only borrowed, and set before the window appears, so an answer finds the tries in place.
    tries_ = &tries;
    applyTexts(texts);
    setWindowTitle(title);
    lbl_Act->setText(action);
    lbl_Wrong->clear();
    ed_Psw->clear();
    show();
    raise();
    activateWindow();
    ed_Psw->setFocus();
    Q_EMIT Asked();
}

bool TPasswordDialog::Run(const QString& title, const QString& action, TPasswordTries& tries,
                          const TPasswordTexts& texts)
{
    Open(title, action, tries, texts);
    exec();
    // Read from the caller's tries, because done has already cleared tries_ when exec returns.
    return tries.Passed();
}

QString TPasswordDialog::Typed() const
{
    return ed_Psw->text();
}

void TPasswordDialog::Abort()
{
    if (!isVisible())
        return;
    // The flag needs to hold only for this call: reject runs done before it returns, and done then
    // skips both Cancel and Finished.
    silent_ = true;
    reject();
    silent_ = false;
}

void TPasswordDialog::answer()
{
    if (!tries_) {
        accept();
        return;
    }
    const TTryVerdict verdict = tries_->Judge(ed_Psw->text());
    // Wiped after each judged try, whatever the verdict, so the next attempt starts from an empty
    // edit.
    ed_Psw->clear();
    if (verdict == TTryVerdict::Retry) {
        lbl_Wrong->setText(wrongText_.arg(tries_->TriesLeft()));
        QApplication::beep();
        ed_Psw->setFocus();
        return;
    }
    if (verdict == TTryVerdict::Passed)
        accept();
    else
        reject();
}

// The common end of each way of closing. Visibility is read first because the base call hides the
// window, and a window that was not showing reports nothing.
void TPasswordDialog::done(int result)
{
    const bool wasShown = isVisible();
    QDialog::done(result);
    ed_Psw->clear();
    lbl_Wrong->clear();
    // Taken out before Finished is emitted: a second close finds no tries, and a slot that opens
    // the prompt again does not get its new pointer cleared.
    TPasswordTries* tries = std::exchange(tries_, nullptr);
    if (!wasShown || silent_)
        return;
    if (tries)
        tries->Cancel(); // closed without the right password or the last wrong one: given up
    Q_EMIT Finished(tries && tries->Passed());
}

bool TPasswordDialog::event(QEvent* e)
{
    // Coming back from another window puts the cursor in the edit, whichever control had the focus
    // before.
    if (e->type() == QEvent::WindowActivate)
        ed_Psw->setFocus();
    return QDialog::event(e);
}
