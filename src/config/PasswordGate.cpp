#include "config/PasswordGate.h"

#include "config/Cfg.h"
#include "i18n/TDict.h"
#include "kernel/Journal.h"

TPasswordGate& PasswordGate()
{
    static TPasswordGate gate;
    return gate;
}

bool TPasswordGate::Guarded(int slot)
{
    return !Cfg.Passwords.Slot(slot).isEmpty();
}

TPromptWay TPasswordGate::WayOf(int slot)
{
    // The password prompt server shows its prompt even while this program's windows are hidden.
    return slot == pwExit || slot == pwRestore ? TPromptWay::Server : TPromptWay::InProcess;
}

bool TPasswordGate::Pass(int slot, const QString& action, IPasswordPrompt* own)
{
    const QString expected = Cfg.Passwords.Slot(slot);
    if (expected.isEmpty())
        return true;
    const QString shown = Dict().Translate(action);
    const bool server = WayOf(slot) == TPromptWay::Server;
    IPasswordPrompt* prompt = server ? server_.Get() : (own ? own : inProcess_.Get());
    if (!prompt) {
        WriteLine(Dict().Translate(QStringLiteral("%1: refused, there is no password prompt")).arg(shown));
        return false;
    }
    if (prompt->Ask(shown, expected))
        return true;
    // The journal keeps every refused attempt (a wrong password or a prompt left without one).
    WriteLine(
        Dict().Translate(QStringLiteral("%1: password refused (wrong or not given), by %2")).arg(shown, JournalUser()));
    return false;
}

TRegistration TPasswordGate::RegisterPrompt(TPromptWay way, IPasswordPrompt& prompt)
{
    return (way == TPromptWay::Server ? server_ : inProcess_).Register(prompt);
}
