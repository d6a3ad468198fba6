#include "browser/TDbJobState.h"

#include "i18n/TDict.h"

TDbJob::TDbJob(TDbJobState& state)
    : state_(&state)
{
    state_->enter();
}

TDbJob::TDbJob(TDbJob&& other) noexcept
    : state_(other.state_)
{
    other.state_ = nullptr;
}

TDbJob::~TDbJob()
{
    if (state_)
        state_->leave();
}

QString TDbJobState::BusyText()
{
    return Dict().Translate(QStringLiteral("Not while an export or a caller-ID lookup runs"));
}

void TDbJobState::enter()
{
    if (jobs_++ == 0)
        Q_EMIT BusyChanged(true);
}

void TDbJobState::leave()
{
    if (jobs_ > 0 && --jobs_ == 0)
        Q_EMIT BusyChanged(false);
}
