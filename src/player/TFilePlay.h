#pragma once
// One sound file played from its start through the playback engine, for windows that only play and stop (the
// pack tuning's two play toggles). A 100 ms timer watches the engine; when the sound has ended, or the engine
// stopped on a failure, Ended is raised once. Stop does not raise it.
//
// The engine and its output device are made for each Play with the device name of that moment, and let go by
// Stop, so nothing holds a sound card between two plays.

#include "player/TPlayEngine.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class TFilePlay : public QObject {
    Q_OBJECT
public:
    static constexpr int TimerMs = 100;

    // deviceName: the playback device of the settings ("default", an ALSA name, "null").
    explicit TFilePlay(std::function<QString()> deviceName, QObject* parent = nullptr);
    ~TFilePlay() override;

    // Tests give a null output on a virtual clock.
    void SetDeviceFactory(TPlayEngine::DeviceFactory factory) { factory_ = std::move(factory); }

    // Stops what plays and plays the file from its start; false with the reason when it cannot be opened.
    bool Play(const QString& file, QString* error);
    void Stop();
    bool Playing() const { return playing_; }
    // The timer's work (tests call it themselves).
    void Tick();
    // The engine of the sound playing, null when none.
    TPlayEngine* Engine() const { return engine_.get(); }

Q_SIGNALS:
    // The sound ended or the output failed (error empty when it simply ended).
    void Ended(const QString& error);

private:
    std::function<QString()> deviceName_;
    TPlayEngine::DeviceFactory factory_;
    std::unique_ptr<TPlayEngine> engine_;
    std::shared_ptr<TPlaySource> source_;
    QTimer timer_;
    bool playing_ = false;
};
