// sorvactl passwords: whether the recorder's password block can be opened, and the administrator's way to replace
// one that cannot (its key file lost or damaged). No password is ever printed.

#include "tools/ToolCommand.h"

#include "config/Cfg.h"
#include "config/TRegMaster.h"

namespace {

int run(const QStringList& args)
{
    if (args.size() != 1 || (args[0] != QLatin1String("status") && args[0] != QLatin1String("clear"))) {
        ToolError(QStringLiteral("passwords: expected \"status\" or \"clear\" (see sorvactl passwords --help)"));
        return ToolBadUsage;
    }
    RegMaster().MasterKey = QStringLiteral("Pavex");
    RegMaster().AppKey = QStringLiteral("<Sorvane-VX>");
    Cfg.Passwords.Clear();
    // Reading the block reports a block that cannot be opened on its own (journal).
    PasswordsLoad();
    if (args[0] == QLatin1String("status")) {
        switch (PasswordsState()) {
        case TPassBlockState::Absent:
            ToolOut(QStringLiteral("no password block is stored: no action asks for a password\n"));
            return ToolOk;
        case TPassBlockState::Unreadable:
            ToolError(QStringLiteral("the password block cannot be opened: ") + PasswordsProblem());
            return ToolBadData;
        default: {
            int set = 0;
            for (int i = 0; i < TPassBlock::SlotCount; ++i)
                set += Cfg.Passwords.IsEmpty(i) ? 0 : 1;
            ToolOut(QStringLiteral("the password block opens: %1 of %2 actions are protected\n")
                        .arg(set)
                        .arg(TPassBlock::SlotCount));
            return ToolOk;
        }
        }
    }
    if (PasswordsState() == TPassBlockState::Open) {
        // A block that opens is changed in the settings, behind the administrator's password.
        ToolError(QStringLiteral("passwords: the password block opens; change the passwords in the settings"));
        return ToolBadData;
    }
    Cfg.Passwords.Clear();
    if (!ReplaceStoredPasswords()) {
        ToolError(QStringLiteral("passwords: the new password block could not be stored"));
        return ToolBadData;
    }
    ToolOut(QStringLiteral("the password block was replaced by an empty one: set new passwords in the settings\n"));
    return ToolOk;
}

const bool registered = RegisterToolCommand(
    {QStringLiteral("passwords"), QStringLiteral("check or replace the recorder's password block"),
     QStringLiteral("Usage: sorvactl passwords status | clear\n"
                    "status  whether the password block (\"par.Self\" of the registry file) opens with the user's\n"
                    "        key, and how many actions it protects; exit code 1 when it cannot be opened.\n"
                    "clear   replace a stored block that cannot be opened by an empty one (no action asks for a\n"
                    "        password until new ones are set). The recorder never overwrites a block it cannot\n"
                    "        open: this is the administrator's way to replace one whose key is lost. A block that\n"
                    "        opens is refused (exit code 1): its passwords are changed in the settings.\n"),
     run});

} // namespace
