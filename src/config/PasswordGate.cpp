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
    if (holds_ > 0 && kept_.count(slot) > 0)
        return true;
    const QString shown = Dict().Translate(action);
    const bool server = WayOf(slot) == TPromptWay::Server;
    IPasswordPrompt* prompt = server ? server_.Get() : (own ? own : inProcess_.Get());
    if (!prompt) {
        WriteLine(Dict().Translate(QStringLiteral("%1: refused, there is no password prompt")).arg(shown));
        return false;
    }
    TPasswordTries tries(expected);
    prompt->Ask(shown, tries);
    tries.Cancel(); // a prompt that returned without an outcome was left without an answer
    // The journal keeps every wrong try, then how the prompt ended when it did not pass.
    if (tries.WrongTries() > 0)
        WriteLine(Dict()
                      .Translate(QStringLiteral("%1: wrong password (%2 of %3 tries), by %4"))
                      .arg(shown)
                      .arg(tries.WrongTries())
                      .arg(TPasswordTries::kMaxTries)
                      .arg(JournalUser()));
    switch (tries.Outcome()) {
    case TTriesOutcome::Passed:
        if (holds_ > 0)
            kept_.insert(slot);
        return true;
    case TTriesOutcome::Cancelled:
        WriteLine(Dict().Translate(QStringLiteral("%1: password prompt cancelled, by %2")).arg(shown, JournalUser()));
        return false;
    case TTriesOutcome::Refused:
    case TTriesOutcome::Open:
        if (tries.WrongTries() == 0) // judged elsewhere: wrong, or left without an answer
            WriteLine(Dict()
                          .Translate(QStringLiteral("%1: password refused (wrong or not given), by %2"))
                          .arg(shown, JournalUser()));
        return false;
    }
    return false;
}

TRegistration TPasswordGate::RegisterPrompt(TPromptWay way, IPasswordPrompt& prompt)
{
    return (way == TPromptWay::Server ? server_ : inProcess_).Register(prompt);
}

TRegistration TPasswordGate::KeepPasses()
{
    ++holds_;
    return TRegistration([this] {
        if (--holds_ == 0)
            kept_.clear();
    });
}
