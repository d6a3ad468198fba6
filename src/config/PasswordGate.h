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
//   - with no prompt to ask, the action is refused and the journal says which one and why: a protected action
//     never passes unasked, and a missing prompt is never taken for a wrong password.
// Nothing here writes or shows a password.
//
// Thread: the UI thread (prompts are modal windows or bus calls that dispatch events).

#include "kernel/Provided.h"

#include <QString>

// Where a slot's password is asked.
enum class TPromptWay { InProcess, Server };

// One way to ask for a password. Runs on the UI thread.
class IPasswordPrompt {
public:
    // Asks for the password of the action (its text already in the current language); true when what was
    // typed is `expected`.
    virtual bool Ask(const QString& action, const QString& expected) = 0;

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

private:
    TProvided<IPasswordPrompt> inProcess_;
    TProvided<IPasswordPrompt> server_;
};

// The process's gate.
TPasswordGate& PasswordGate();
