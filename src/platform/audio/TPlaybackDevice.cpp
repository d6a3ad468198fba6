/*
 * Chooses the output from its name and supplies the wall clock that paces the null output. "null"
 * in any letter case gives the silent device, an empty name ALSA's "default", and anything else is
 * passed on as an ALSA name.
 */
#include "platform/audio/TPlaybackDevice.h"

#include "platform/audio/TAlsaPlaybackDevice.h"
#include "platform/audio/TNullPlaybackDevice.h"

#include <chrono>
#include <thread>

std::unique_ptr<TPlaybackDevice> MakePlaybackDevice(const QString& name)
{
    const QString n = name.trimmed();
    if (n.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return std::make_unique<TNullPlaybackDevice>();
    return std::make_unique<TAlsaPlaybackDevice>(n.isEmpty() ? QStringLiteral("default") : n);
}

namespace {
class TWallPlaybackClock : public TPlaybackClock {
public:
    qint64 NowUs() override
    {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    }
    void SleepUntilUs(qint64 us) override
    {
        using namespace std::chrono;
        // The deadline counts from the same steady_clock epoch as NowUs(), so the two can be
        // compared directly.
        std::this_thread::sleep_until(steady_clock::time_point(microseconds(us)));
    }
};
} // namespace

TPlaybackClock& TPlaybackClock::Wall()
{
    static TWallPlaybackClock clock;
    return clock;
}
