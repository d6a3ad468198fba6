#pragma once
// The tries of one password prompt: what a typed answer leads to. A prompt hands every answer to Judge and
// shows its verdict; it never compares a password itself. The rules, the same for the program's own prompt
// and for the password prompt server's:
//   - an answer equal to the expected password (letter case counts) passes;
//   - a wrong answer gives another try, up to kMaxTries answers in all; the last wrong one refuses;
//   - Cancel (the button, Escape, the window's close button) ends the prompt without judging what was typed.
// Qt Core only, so the password prompt server compiles it in as it is.
//
// States: Open --Judge(right)--> Passed; Open --Judge(wrong), tries left--> Open;
//         Open --Judge(wrong), last try--> Refused; Open --Cancel--> Cancelled;
//         Open --Settle(b)--> Passed or Refused (a prompt that was judged elsewhere, the server's).
// Nothing here keeps or shows a typed answer.

#include <QString>

// What a password prompt says besides the action, in the user's language; `wrong` has "%1" for the tries left.
struct TPasswordTexts {
    QString ok = QStringLiteral("OK");
    QString cancel = QStringLiteral("Cancel");
    QString wrong = QStringLiteral("Wrong password. Tries left: %1");
};

enum class TTryVerdict { Passed, Retry, Refused };
enum class TTriesOutcome { Open, Passed, Refused, Cancelled };

class TPasswordTries {
public:
    static constexpr int kMaxTries = 3;

    explicit TPasswordTries(QString expected, int maxTries = kMaxTries);

    // One typed answer. After the prompt ended, every answer is refused.
    TTryVerdict Judge(const QString& typed);
    // The person gave up (an open prompt only).
    void Cancel();
    // The outcome of a prompt that judged the answers itself (the password prompt server).
    void Settle(bool passed);

    TTriesOutcome Outcome() const { return outcome_; }
    bool Passed() const { return outcome_ == TTriesOutcome::Passed; }
    int WrongTries() const { return wrong_; }
    int TriesLeft() const { return maxTries_ - wrong_; }
    // The password a prompt that judges elsewhere hands on (never to a window or a log).
    const QString& Expected() const { return expected_; }

private:
    QString expected_;
    int maxTries_;
    int wrong_ = 0;
    TTriesOutcome outcome_ = TTriesOutcome::Open;
};
