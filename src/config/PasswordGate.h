#pragma once
// The password gate: every "may this be done?" that a password guards is decided here, for every window and
// for the recorder without windows. A caller names the password slot (Cfg.Passwords) and the action in
// English; the gate decides
//   - a slot without a password lets the action through without asking;
//   - the exit and the restore from the tray are asked through the password prompt server (the prompt that
//     an administrator's own server shows), every other slot in this process;
//   - the prompt that asks: for an in-process slot the caller's own prompt when it gives one (so the window
//     stays over the window that asked), else the one registered for the process; for the server slots the
//     registered server prompt;
//   - what the answers lead to (TPasswordTries): a wrong password gives another try, up to three in all;
//     Cancel ends the prompt; only the right password passes;
//   - while a hold of passes lives (KeepPasses: one visit of the settings dialog), a slot that passed is not
//     asked again, so one action never asks the same password twice in a row;
//   - with no prompt to ask, the action is refused and the journal says which one and why: a protected action
//     never passes unasked, and a missing prompt is never taken for a wrong password.
// The journal keeps every wrong try, cancel and refusal with the user; nothing here writes or shows a password.
//
// Thread: the UI thread (prompts are modal windows or bus calls that dispatch events).

#include "kernel/Provided.h"
#include "platform/secret/PasswordTries.h"

#include <QString>

#include <set>

// Where a slot's password is asked.
enum class TPromptWay { InProcess, Server };

// One way to ask for a password. Runs on the UI thread.
class IPasswordPrompt {
public:
    // Asks for the password of the action (its text already in the current language) until the tries have an
    // outcome: every typed answer goes to tries.Judge and the prompt shows its verdict (another try after a
    // wrong one); Cancel ends it with tries.Cancel(). A prompt that judges elsewhere (the password prompt
    // server) ends with tries.Settle. Returning with the tries still open counts as cancelled.
    virtual void Ask(const QString& action, TPasswordTries& tries) = 0;

protected:
    ~IPasswordPrompt() = default;
};

class TPasswordGate {
public:
    // The decision for the slot's action, asking where the slot is asked (see above). `own` is the caller's
    // in-process prompt, or nullptr for the registered one; it is not used for the server slots.
    bool Pass(int slot, const QString& action, IPasswordPrompt* own = nullptr);
    // Whether the slot has a password at all (a caller that shows a lock, or skips the prompt's set-up).
    static bool Guarded(int slot);
    static TPromptWay WayOf(int slot);

    // The process's prompts: the main window's in-process prompt, the core's password server client.
    TRegistration RegisterPrompt(TPromptWay way, IPasswordPrompt& prompt);

    // While the hold lives, a slot that passed passes again unasked; the passes are forgotten when the last
    // hold ends (holds may nest).
    TRegistration KeepPasses();

private:
    TProvided<IPasswordPrompt> inProcess_;
    TProvided<IPasswordPrompt> server_;
    int holds_ = 0;
    std::set<int> kept_;
};

// The process's gate.
TPasswordGate& PasswordGate();
