/*
 * Asks for a password in a modal window and has DialogRules compare the typed text with the
 * expected one. Execute uses the kept dialog or builds one for the call, then prepares, runs,
 * compares and clears, in that order. The dialog's own result is not used, so only the text
 * decides.
 */
#include "controls/ui/TPassWrd.h"
#include "controls/ui/ButtonTexts.h"

#include "controls/DialogRules.h"
#include "i18n/TDict.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TPasswordDialog::TPasswordDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_PassWrd"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    action_ = new QLabel(this);
    action_->setWordWrap(true);
    edit_ = new QLineEdit(this);
    edit_->setEchoMode(QLineEdit::Password);
    edit_->setMinimumWidth(260);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    TranslateStandardButtons(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(action_);
    layout->addWidget(edit_);
    layout->addWidget(buttons);
}

void TPasswordDialog::Prepare(const QString& title, const QString& action)
{
    setWindowTitle(DialogRules::KindCaption(title, QStringLiteral("Password")));
    action_->setText(action);
    // Each prompt starts empty, and the focus lets the user type at once.
    Clear();
    edit_->setFocus();
}

QString TPasswordDialog::Typed() const
{
    return edit_->text();
}

void TPasswordDialog::Clear()
{
    edit_->clear();
}

TPassWrd::TPassWrd(QObject* parent, bool isStatic)
    : QObject(parent)
    , static_(isStatic)
{
    if (static_)
        dialog_ = std::make_unique<TPasswordDialog>();
}

TPassWrd::~TPassWrd() = default;

bool TPassWrd::Execute(const QString& title, const QString& action, const QString& expected)
{
    if (!DialogRules::PasswordNeeded(expected))
        return true;
    // Lives until Execute returns, because the text is read from the dialog after it has closed.
    std::unique_ptr<TPasswordDialog> once;
    TPasswordDialog* dlg = dialog_.get();
    if (!dlg) {
        once = std::make_unique<TPasswordDialog>();
        dlg = once.get();
    }
    dlg->Prepare(title, action);
    open_ = dlg;
    dlg->exec(); // however the window closes, what was typed is compared
    open_ = nullptr;
    const bool ok = DialogRules::PasswordAccepted(expected, dlg->Typed());
    // Cleared only after the comparison, as Typed reads this same edit; a kept dialog would
    // otherwise hold the text until the next prompt.
    dlg->Clear();
    return ok;
}
