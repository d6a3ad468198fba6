#pragma once
// Line control by game-port buttons: a channel with joystick control records manually while its button is down
// (or up, when inverted). Channels pair up on one joystick: channel 2p + 1 takes button 1 and channel 2p + 2
// button 2 of the joystick numbered by channel 2p + 1's joystick number. Polled every 200 ms on the user
// interface thread; a read error reads as all buttons released.
//
// At start every controlled channel counts as pressed and as last acted on released, so it begins in manual
// recording until the first poll reports its real button.

#include "capture/RecMode.h"
#include "platform/joystick/JoystickReader.h"
#include "kernel/Channels.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>

// What the line control needs of a channel's settings.
struct TJoystickChannel {
    bool On = false;
    bool Inv = false;
    int ID = 1; // 1..16
};

class TJoystickControl : public QObject {
    Q_OBJECT
public:
    static constexpr int PollMs = 200;

    // reader: nullptr reads the Linux joysticks.
    explicit TJoystickControl(std::unique_ptr<IJoystickReader> reader = nullptr, QObject* parent = nullptr);
    ~TJoystickControl() override;

    // Changes a channel's mode (the sound card settings' SetMode).
    std::function<void(int ch, TRecMode mode)> SetMode;

    // Starts when any of channels 1..nChnl is controlled (else stops); true when it runs.
    bool Start(int nChnl, const std::array<TJoystickChannel, MaxChannels + 1>& channels);
    void Stop();
    bool Running() const { return timer_.isActive(); }
    // Reads the buttons of every pair and acts on the channels.
    void Poll();
    // Acts on channel ch when it is controlled and its button changed since the last action.
    void Act(int ch);
    bool Pressed(int ch) const { return current_[size_t(ch)]; }

private:
    std::unique_ptr<IJoystickReader> reader_;
    std::array<TJoystickChannel, MaxChannels + 1> channels_{};
    std::array<bool, MaxChannels + 1> current_{};
    std::array<bool, MaxChannels + 1> acted_{};
    int nChnl_ = 0;
    QTimer timer_;
};
