#include "player/TFilePlay.h"

#include "player/TSndfileSource.h"

#include <limits>

TFilePlay::TFilePlay(std::function<QString()> deviceName, QObject* parent)
    : QObject(parent)
    , m_deviceName(std::move(deviceName))
{
    m_timer.setInterval(TimerMs);
    connect(&m_timer, &QTimer::timeout, this, &TFilePlay::Tick);
}

TFilePlay::~TFilePlay()
{
    Stop();
}

bool TFilePlay::Play(const QString& file, QString* error)
{
    Stop();
    auto source = std::make_shared<TSndfileSource>();
    if (!source->Open(file)) {
        if (error)
            *error = source->Error();
        return false;
    }
    // The output thread makes the device: it gets a copy of the setting of this moment.
    const QString device = m_deviceName ? m_deviceName() : QStringLiteral("default");
    m_engine = std::make_unique<TPlayEngine>(
        [factory = m_factory, device] { return factory ? factory() : MakePlaybackDevice(device); });
    m_source = std::move(source);
    m_engine->SetSource(m_source);
    m_engine->Play(0, std::numeric_limits<qint64>::max());
    m_playing = true;
    m_timer.start();
    return true;
}

void TFilePlay::Stop()
{
    m_timer.stop();
    m_playing = false;
    m_engine.reset(); // the output thread ends before the source goes
    m_source.reset();
}

void TFilePlay::Tick()
{
    if (!m_playing || !m_engine)
        return;
    const TPlayEngine::State state = m_engine->GetState();
    if (state == TPlayEngine::State::Playing || state == TPlayEngine::State::Paused)
        return;
    const QString error = m_engine->LastError();
    Stop();
    Q_EMIT Ended(error);
}
