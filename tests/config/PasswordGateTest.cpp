// The password gate: which slots are asked at all, which prompt asks (the caller's own, the process's, the
// password server's), a refusal when nothing can ask, and prompts that come and go with their registrations.

#include "ConfigFixture.h"
#include "TestPrompt.h"
#include "config/PasswordGate.h"

#include <QDate>

#include <memory>
#include <optional>
#include <vector>

namespace {

// Hides the base class's journal(), which returns the raw bytes of the whole folder. This one
// decodes today's file alone, so it can be searched as text, and gives an empty string when there
// is no such file.
class PasswordGateTest : public ConfigFixture {
protected:
    QString journal() const
    {
        QFile f(DayJournalFileName(QDate::currentDate()));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

// An in-process prompt a caller passes itself.
struct TOwnPrompt final : IPasswordPrompt {
    // Settles the tries at once with a fixed answer and does not look at any password, so a test
    // can see who was asked apart from what was typed.
    void Ask(const QString& action, TPasswordTries& tries) override
    {
        Actions.append(action);
        tries.Settle(Answer);
    }
    bool Answer = true;
    QStringList Actions;
};

TEST_F(PasswordGateTest, DecidesWhoAsksForEachSlot)
{
    enum Who { Nobody, Own, Process, Server };
    // A slot without a password passes with nobody asked. Exit and restore are put to the server
    // prompt alone, even when the caller or the process could ask. The other slots prefer the
    // caller's prompt to the process's and do not turn to the server: start/stop is refused
    // although a server prompt is registered.
    struct Case {
        const char* what;
        int slot;
        bool password; // the slot has a password
        bool own; // the caller gives its own prompt
        bool process; // an in-process prompt is registered
        bool server; // a server prompt is registered
        Who asked;
        bool passes;
    } cases[] = {
        {"no password: passes unasked", pwSettings, false, false, false, false, Nobody, true},
        {"no password on a server slot: passes unasked", pwExit, false, false, false, true, Nobody, true},
        {"the process's prompt asks", pwSettings, true, false, true, true, Process, true},
        {"the caller's own prompt before the process's", pwPlay, true, true, true, true, Own, true},
        {"the caller's prompt alone", pwDatabase, true, true, false, false, Own, true},
        {"exit goes to the server, not the caller's prompt", pwExit, true, true, true, true, Server, true},
        {"restore goes to the server", pwRestore, true, false, true, true, Server, true},
        {"no prompt at all: refused", pwStartStop, true, false, false, true, Nobody, false},
        {"no server: exit refused though a window could ask", pwExit, true, true, true, false, Nobody, false},
    };
    for (const Case& c : cases) {
        Cfg.Passwords.SetSlot(c.slot, c.password ? QStringLiteral("pw") : QString());
        TOwnPrompt own;
        // A prompt registers itself while it exists. The optionals are filled only when the case
        // wants them and are emptied at the end of the round, so no registration reaches the next
        // case.
        std::optional<TTestPrompt> process, server;
        // Comparing with "pw" makes the pass depend on the gate handing over the slot's own
        // password.
        if (c.process)
            process.emplace([](const QString&, const QString& expected) { return expected == "pw"; });
        if (c.server)
            server.emplace([](const QString&, const QString& expected) { return expected == "pw"; },
                           TPromptWay::Server);
        EXPECT_EQ(PasswordGate().Pass(c.slot, QStringLiteral("Settings"), c.own ? &own : nullptr), c.passes) << c.what;
        // The three counts together prove that the expected prompt was asked once and the others
        // not at all, also when the result is a refusal.
        EXPECT_EQ(own.Actions.size(), c.asked == Own ? 1 : 0) << c.what;
        EXPECT_EQ(process ? process->Actions.size() : 0, c.asked == Process ? 1 : 0) << c.what;
        EXPECT_EQ(server ? server->Actions.size() : 0, c.asked == Server ? 1 : 0) << c.what;
        // The next case may use another slot, so this one must not keep its password.
        Cfg.Passwords.SetSlot(c.slot, QString());
    }
}

TEST_F(PasswordGateTest, AWrongAnswerRefusesAndThePromptGetsTheSlotsPassword)
{
    Cfg.Passwords.SetSlot(pwDeleteRecords, QStringLiteral("del"));
    QString expectedSeen;
    // The callback notes the password it was handed and refuses, so a single call shows both what
    // the prompt receives and that its refusal stands.
    TTestPrompt prompt([&](const QString&, const QString& expected) {
        expectedSeen = expected;
        return false;
    });
    EXPECT_FALSE(PasswordGate().Pass(pwDeleteRecords, QStringLiteral("Delete record(s)")));
    EXPECT_EQ(expectedSeen, QStringLiteral("del"));
    EXPECT_EQ(prompt.Actions, QStringList{QStringLiteral("Delete record(s)")});
}

TEST_F(PasswordGateTest, ARefusalForWantOfAPromptIsJournalledWithoutThePassword)
{
    Cfg.Passwords.SetSlot(pwStartStop, QStringLiteral("TopSecret"));
    EXPECT_FALSE(PasswordGate().Pass(pwStartStop, QStringLiteral("Recording Control")));
    const QString text = journal();
    // The line starts with the action's text, which tells the reader of the journal what was
    // refused.
    EXPECT_TRUE(text.contains(QStringLiteral("Recording Control: refused, there is no password prompt")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("TopSecret")));
}

TEST_F(PasswordGateTest, ARefusedAnswerIsJournalledWithWhoButNeverThePassword)
{
    Cfg.Passwords.SetSlot(pwDeleteRecords, QStringLiteral("Sesame7"));
    bool answer = false;
    // Captures answer by reference, so the same registered prompt refuses the first call and
    // accepts the second.
    const TTestPrompt prompt([&](const QString&, const QString&) { return answer; });
    EXPECT_FALSE(PasswordGate().Pass(pwDeleteRecords, QStringLiteral("Delete record(s)")));
    answer = true;
    EXPECT_TRUE(PasswordGate().Pass(pwDeleteRecords, QStringLiteral("Delete record(s)")));
    const QString text = journal();
    // A count of one shows that the refusal was written once and that the accepted call below it
    // added no such line.
    EXPECT_EQ(
        text.count(QStringLiteral("Delete record(s): password refused (wrong or not given), by ") + JournalUser()), 1)
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Sesame7")));
}

TEST_F(PasswordGateTest, ALaterPromptServesUntilItEndsThenTheEarlierOneAgain)
{
    Cfg.Passwords.SetSlot(pwAdministrator, QStringLiteral("a"));
    TTestPrompt bar([](const QString&, const QString&) { return true; });
    {
        auto dialog = std::make_unique<TTestPrompt>([](const QString&, const QString&) { return false; });
        // The later prompt's refusal is final: the gate does not go on to the earlier one, which
        // would have accepted.
        EXPECT_FALSE(PasswordGate().Pass(pwAdministrator, QStringLiteral("Administrator")));
        EXPECT_EQ(dialog->Actions.size(), 1);
        EXPECT_TRUE(bar.Actions.isEmpty());
    }
    // The block has destroyed the dialog and its registration with it, so the earlier prompt
    // serves again.
    EXPECT_TRUE(PasswordGate().Pass(pwAdministrator, QStringLiteral("Administrator")));
    EXPECT_EQ(bar.Actions.size(), 1);

    // Ending the earlier registration first leaves the later one serving.
    TTestPrompt later([](const QString&, const QString&) { return false; });
    // Registrations may end in any order. Removing the older one must not disturb the newer one,
    // whose refusal shows that it is the one asked.
    bar.Registration.Reset();
    EXPECT_FALSE(PasswordGate().Pass(pwAdministrator, QStringLiteral("Administrator")));
    EXPECT_EQ(later.Actions.size(), 1);
    later.Registration.Reset();
    EXPECT_FALSE(PasswordGate().Pass(pwAdministrator, QStringLiteral("Administrator"))) << "nobody left to ask";
}

// A prompt as a person answers it: each text in turn goes to the tries until they end, then Cancel when the
// script says so (an empty optional).
struct TScriptedPrompt final : IPasswordPrompt {
    // Registers as the process's prompt on construction, so a test need only keep the object
    // alive.
    explicit TScriptedPrompt(std::vector<std::optional<QString>> script)
        : Script(std::move(script))
        , Registration(PasswordGate().RegisterPrompt(TPromptWay::InProcess, *this))
    {
    }
    void Ask(const QString&, TPasswordTries& tries) override
    {
        ++Asked;
        for (const std::optional<QString>& answer : Script) {
            // The gate closes the tries after a right password or the third wrong one. Checking
            // here, before the answer is counted, is what keeps a fourth answer from being taken.
            if (tries.Outcome() != TTriesOutcome::Open)
                break;
            // A cancel counts as an answer too: in "wrong, then cancelled" the count reaches 2 and
            // the right password behind it is not used.
            ++Answers;
            if (!answer) {
                tries.Cancel();
                break;
            }
            tries.Judge(*answer);
        }
    }
    std::vector<std::optional<QString>> Script;
    int Asked = 0, Answers = 0;
    // Declared last, so it ends first on destruction, and the gate loses the prompt before the
    // script is gone.
    TRegistration Registration;
};

TEST_F(PasswordGateTest, AWrongPasswordIsTriedAgainCancelEndsAndTheJournalKeepsBoth)
{
    // An empty optional means Cancel. That differs from an optional holding an empty string, which
    // is a wrong password and uses up a try, as in "two wrong, then right".
    const std::optional<QString> cancel;
    const QString right = QStringLiteral("Kite42");
    struct Case {
        const char* what;
        std::vector<std::optional<QString>> script;
        bool passes;
        int answers; // the answers the prompt took before it ended
        // For several wrong answers this is the last line expected, with its running number, such
        // as "2 of 3".
        const char* journal; // a line the journal gets ("" none)
    } cases[] = {
        {"right at once", {right}, true, 1, ""},
        {"letter case counts, then right", {QStringLiteral("kite42"), right}, true, 2, "wrong password (1 of 3 tries)"},
        {"two wrong, then right", {QStringLiteral("a"), QString(), right}, true, 3, "wrong password (2 of 3 tries)"},
        {"three wrong: refused, a fourth is not taken",
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), right},
         false,
         3,
         "wrong password (3 of 3 tries)"},
        {"cancelled at once", {cancel}, false, 1, "password prompt cancelled"},
        {"wrong, then cancelled", {QStringLiteral("x"), cancel, right}, false, 2, "password prompt cancelled"},
        {"the prompt returned without an answer", {}, false, 0, "password prompt cancelled"},
    };
    Cfg.Passwords.SetSlot(pwDatabase, right);
    for (const Case& c : cases) {
        // Starts each case with an empty journal; otherwise a line left by an earlier case could
        // satisfy the search or break the check for no line.
        QFile::remove(DayJournalFileName(QDate::currentDate()));
        TScriptedPrompt prompt(c.script);
        EXPECT_EQ(PasswordGate().Pass(pwDatabase, QStringLiteral("Database")), c.passes) << c.what;
        // The repeated tries take place within one Ask; the gate does not call the prompt again
        // for each of them.
        EXPECT_EQ(prompt.Asked, 1) << c.what;
        EXPECT_EQ(prompt.Answers, c.answers) << c.what;
        const QString text = journal();
        if (*c.journal)
            EXPECT_TRUE(text.contains(QStringLiteral("Database: ") + QLatin1String(c.journal) + QStringLiteral(", by ")
                                      + JournalUser()))
                << c.what << "\n"
                << text.toStdString();
        else
            EXPECT_FALSE(text.contains(QStringLiteral("Database:"))) << c.what << "\n" << text.toStdString();
        // The right password must stay out of the journal in every outcome, including the accepted
        // ones.
        EXPECT_FALSE(text.contains(right)) << c.what;
    }
}

TEST_F(PasswordGateTest, WhileAHoldLivesAPassedSlotIsNotAskedAgain)
{
    Cfg.Passwords.SetSlot(pwAdministrator, QStringLiteral("adm"));
    Cfg.Passwords.SetSlot(pwDeleteRecords, QStringLiteral("del"));
    int asked = 0;
    bool answer = true;
    // The comma expression counts the call first and then returns the current answer, which the
    // test changes between calls.
    const TTestPrompt prompt([&](const QString&, const QString&) { return ++asked, answer; });
    {
        // While this handle lives, a slot that has passed is remembered and passes again without a
        // prompt.
        TRegistration outer = PasswordGate().KeepPasses();
        EXPECT_TRUE(PasswordGate().Pass(pwAdministrator, QStringLiteral("Administrator")));
        {
            // Ends at once while the outer hold goes on. The pass given before it must still be
            // remembered afterwards, so the end of an inner hold may not clear the kept passes.
            TRegistration inner = PasswordGate().KeepPasses(); // holds nest
        }
        EXPECT_TRUE(PasswordGate().Pass(pwAdministrator, QStringLiteral("Administrator")));
        EXPECT_EQ(asked, 1) << "the administrator password was asked twice in one visit";
        answer = false;
        // Passes are kept per slot: the remembered administrator pass does not open this one, and
        // the prompt is asked a second time.
        EXPECT_FALSE(PasswordGate().Pass(pwDeleteRecords, QStringLiteral("Delete record(s)")))
            << "another slot is asked for itself";
        EXPECT_EQ(asked, 2);
        answer = true;
        // The refusal just before must not be remembered either way, so the prompt is asked a
        // third time and can now accept.
        EXPECT_TRUE(PasswordGate().Pass(pwDeleteRecords, QStringLiteral("Delete record(s)")));
        EXPECT_EQ(asked, 3) << "a refusal is not kept as a pass";
    }
    // The visit ended: asked again.
    EXPECT_TRUE(PasswordGate().Pass(pwAdministrator, QStringLiteral("Administrator")));
    // The outer hold ended with the block and took its passes along, so the administrator slot
    // needs a fourth question.
    EXPECT_EQ(asked, 4);
    Cfg.Passwords.SetSlot(pwAdministrator, QString());
    Cfg.Passwords.SetSlot(pwDeleteRecords, QString());
}

TEST(Provided, ARegistrationOutlivingItsPlaceEndsQuietly)
{
    struct I {
        virtual ~I() = default;
    };
    struct Impl : I {
    } impl;
    // Declared outside the block on purpose, so that it outlives the place it is registered with.
    TRegistration r;
    {
        TProvided<I> place;
        r = place.Register(impl);
        EXPECT_EQ(place.Get(), &impl);
        // Moving hands over the duty to unregister: the source turns inactive, so the registration
        // can't be ended twice.
        TRegistration moved = std::move(r);
        EXPECT_FALSE(r.Active());
        // Moved back so that r still holds the registration when the place is destroyed at the end
        // of the block.
        r = std::move(moved);
    }
    r.Reset(); // the place is gone: nothing to undo, no crash
    EXPECT_FALSE(r.Active());
}

} // namespace
