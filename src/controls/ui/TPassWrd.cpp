/*
 * Runs the password window for callers in this process and supplies its translated texts. Execute
 * wraps the expected password in tries of its own and leaves the prompting to Ask, which uses the
 * kept window or a temporary one.
 */
#include "controls/ui/TPassWrd.h"

#include "controls/DialogRules.h"
#include "i18n/TDict.h"
#include "platform/secret/PasswordTries.h"

#include <QWidget>

#include <memory>

TPasswordTexts PasswordTextsNow()
{
    TPasswordTexts t;
    t.ok = Dict().Translate(QStringLiteral("Ok"));
    t.cancel = Dict().Translate(QStringLiteral("Cancel"));
    // The default text is its own dictionary key, so it is read before being replaced.
    t.wrong = Dict().Translate(t.wrong);
    return t;
}

TPassWrd::TPassWrd(QObject* parent, bool isStatic)
    : QObject(parent)
    , static_(isStatic)
{
    if (static_)
        dialog_ = new TPasswordDialog(owner());
}

TPassWrd::~TPassWrd()
{
    // The parent widget may have deleted the window already; the QPointer is then null and the
    // delete does nothing.
    delete dialog_.data();
}

QWidget* TPassWrd::owner() const
{
    return qobject_cast<QWidget*>(parent());
}

void TPassWrd::Ask(const QString& title, const QString& action, TPasswordTries& tries)
{
    std::unique_ptr<TPasswordDialog> once;
    TPasswordDialog* dlg = dialog_.data();
    if (!dlg) {
        once = std::make_unique<TPasswordDialog>(owner());
        dlg = once.get();
    }
    open_ = dlg;
    dlg->Run(DialogRules::KindCaption(title, QStringLiteral("Password")), action, tries, PasswordTextsNow());
    open_ = nullptr;
}

bool TPassWrd::Execute(const QString& title, const QString& action, const QString& expected)
{
    if (!DialogRules::PasswordNeeded(expected))
        return true;
    TPasswordTries tries(expected);
    Ask(title, action, tries);
    return tries.Passed();
}
