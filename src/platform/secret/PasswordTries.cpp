/*
 * Counts wrong answers and moves a prompt from Open to one final outcome, which no later call
 * changes.
 */
#include "platform/secret/PasswordTries.h"

#include <algorithm>
#include <utility>

// At least one try is given, even for a zero or negative limit.
TPasswordTries::TPasswordTries(QString expected, int maxTries)
    : expected_(std::move(expected))
    , maxTries_(std::max(1, maxTries))
{
}

TTryVerdict TPasswordTries::Judge(const QString& typed)
{
    if (outcome_ != TTriesOutcome::Open)
        return TTryVerdict::Refused;
    if (typed.compare(expected_, Qt::CaseSensitive) == 0) {
        outcome_ = TTriesOutcome::Passed;
        return TTryVerdict::Passed;
    }
    // With a limit of 3, wrong answers 1 and 2 return Retry and the third refuses.
    ++wrong_;
    if (wrong_ < maxTries_)
        return TTryVerdict::Retry;
    outcome_ = TTriesOutcome::Refused;
    return TTryVerdict::Refused;
}

void TPasswordTries::Cancel()
{
    if (outcome_ == TTriesOutcome::Open)
        outcome_ = TTriesOutcome::Cancelled;
}

void TPasswordTries::Settle(bool passed)
{
    if (outcome_ == TTriesOutcome::Open)
        outcome_ = passed ? TTriesOutcome::Passed : TTriesOutcome::Refused;
}
