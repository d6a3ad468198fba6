/*
 * Opens a file as a source, gives it to a new engine and watches that engine with a timer until
 * its state is neither Playing nor Paused. Play, Tick and the destructor all clear up through
 * Stop.
 */
#include "player/TFilePlay.h"

#include "player/TSndfileSource.h"

#include <limits>

TFilePlay::TFilePlay(std::function<QString()> deviceName, QObject* parent)
    : QObject(parent)
    , deviceName_(std::move(deviceName))
{
    timer_.setInterval(TimerMs);
    connect(&timer_, &QTimer::timeout, this, &TFilePlay::Tick);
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
    const QString device = deviceName_ ? deviceName_() : QStringLiteral("default");
    engine_ = std::make_unique<TPlayEngine>(
        [factory = factory_, device] { return factory ? factory() : MakePlaybackDevice(device); });
    source_ = std::move(source);
    engine_->SetSource(source_);
    // The largest end is past the last millisecond, so the engine takes the frame count as the end
    // without multiplying it.
    engine_->Play(0, std::numeric_limits<qint64>::max());
    playing_ = true;
    timer_.start();
    return true;
}

void TFilePlay::Stop()
{
    timer_.stop();
    playing_ = false;
    engine_.reset(); // the output thread ends before the source goes
    source_.reset();
}

void TFilePlay::Tick()
{
    if (!playing_ || !engine_)
        return;
    const TPlayEngine::State state = engine_->GetState();
    if (state == TPlayEngine::State::Playing || state == TPlayEngine::State::Paused)
        return;
    // The error is read before Stop destroys the engine. Ended is raised last, so a slot may call
    // Play again.
    const QString error = engine_->LastError();
    Stop();
    Q_EMIT Ended(error);
}
