/*
 * Counts the running jobs; BusyChanged goes out only when the count leaves 0 or returns to it.
 */
#include "browser/TDbJobState.h"

#include "i18n/TDict.h"

TDbJob::TDbJob(TDbJobState& state)
    : m_state(&state)
{
    m_state->enter();
}

TDbJob::TDbJob(TDbJob&& other) noexcept
    : m_state(other.m_state)
{
    // The emptied source skips leave() in its destructor, so a moved job is counted once.
    other.m_state = nullptr;
}

TDbJob::~TDbJob()
{
    if (m_state)
        m_state->leave();
}

QString TDbJobState::BusyText()
{
    return Dict().Translate(QStringLiteral("Not while an export or a caller-ID lookup runs"));
}

void TDbJobState::enter()
{
    if (m_jobs++ == 0)
        Q_EMIT BusyChanged(true);
}

void TDbJobState::leave()
{
    if (m_jobs > 0 && --m_jobs == 0)
        Q_EMIT BusyChanged(false);
}
