#include "automation/PasswordServerCheck.h"

#include "automation/TServer.h"

namespace {

bool NeverDelivered(const TAutoResult& r)
{
    return r.errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || r.errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

} // namespace

bool CheckPasswordByServer(TServer& link, const QString& appTitle, const QString& actionText, const QString& password,
                           int timeoutMs, QString* problem, bool* unreachable, const TServerPromptLook& look)
{
    const QString caption = look.caption.isEmpty() ? appTitle + QStringLiteral(" - Password") : look.caption;
    const QVariantList args{appTitle, caption, actionText, password};
    // The texts are a courtesy: a server that does not know them shows its own, and the check goes on.
    if (!look.texts.isEmpty() && !password.isEmpty())
        link.GetObject().Call(QStringLiteral("PW_Texts"), {look.texts});
    TAutoResult answer = link.GetObject().Call(QStringLiteral("PW_Check"), args, timeoutMs);
    // A server that ended just after the probe never saw the call (its name was gone), so asking a fresh
    // one once is safe. An unanswered call is never repeated: its prompt may have been on the screen.
    if (answer.error == TAutoError::ServerGone && NeverDelivered(answer))
        answer = link.GetObject().Call(QStringLiteral("PW_Check"), args, timeoutMs);
    const QVariant value = answer.Value();
    const bool passed = answer.Ok() && value.metaType().id() == QMetaType::Bool && value.toBool();
    if (unreachable)
        *unreachable = answer.error == TAutoError::NullObject;
    if (problem) {
        if (answer.error == TAutoError::NullObject)
            *problem = QStringLiteral("the password server %1 cannot be reached").arg(link.ProgID());
        else if (!answer.Ok())
            *problem = QStringLiteral("no answer from the password server %1: %2").arg(link.ProgID(), answer.errorText);
        else
            problem->clear();
    }
    // The server keeps no state; the closing call is a courtesy and its failure changes nothing. Without a
    // server in the first place, trying to start one again would only make the person wait twice.
    if (answer.error != TAutoError::NullObject)
        link.GetObject().Call(QStringLiteral("CloseApp"));
    return passed;
}
