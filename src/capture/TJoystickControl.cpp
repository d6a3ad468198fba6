#include "capture/TJoystickControl.h"

#include "platform/joystick/JoystickReader.h"

#include <algorithm>

TJoystickControl::TJoystickControl(std::unique_ptr<IJoystickReader> reader, QObject* parent)
    : QObject(parent)
    , reader_(reader ? std::move(reader) : std::make_unique<TLinuxJoystickReader>())
{
    timer_.setInterval(PollMs);
    connect(&timer_, &QTimer::timeout, this, &TJoystickControl::Poll);
}

TJoystickControl::~TJoystickControl() = default;

bool TJoystickControl::Start(int nChnl, const std::array<TJoystickChannel, MaxChannels + 1>& channels)
{
    Stop();
    nChnl_ = std::clamp(nChnl, 0, MaxChannels);
    channels_ = channels;
    bool any = false;
    for (int ch = 1; ch <= nChnl_; ++ch) {
        // Start itself sets no mode; an Act before the first poll sees true against false and sets
        // mode 2.
        current_[size_t(ch)] = true;
        acted_[size_t(ch)] = false;
        any = any || channels_[size_t(ch)].On;
    }
    if (any)
        timer_.start();
    return any;
}

// Calls no SetMode, so a channel stays in the mode it was last given.
void TJoystickControl::Stop()
{
    timer_.stop();
    for (int n = 0; n < MaxChannels; ++n)
        reader_->Release(n);
    current_.fill(false);
}

void TJoystickControl::Poll()
{
    for (int first = 1; first <= nChnl_; first += 2) {
        quint32 mask = 0;
        const int joystick = std::clamp(channels_[size_t(first)].ID, 1, MaxChannels) - 1;
        // An inverted channel therefore counts as pressed while its joystick cannot be read.
        if (!reader_->Buttons(joystick, mask))
            mask = 0;
        // With 3 channels the last pair has only channel 3, and k = 1 is skipped.
        for (int k = 0; k < 2 && first + k <= nChnl_; ++k) {
            const int ch = first + k;
            const bool down = (mask >> k) & 1u;
            current_[size_t(ch)] = channels_[size_t(ch)].Inv ? !down : down;
        }
    }
    for (int ch = 1; ch <= nChnl_; ++ch)
        Act(ch);
}

void TJoystickControl::Act(int ch)
{
    if (ch < 1 || ch > nChnl_ || !channels_[size_t(ch)].On || current_[size_t(ch)] == acted_[size_t(ch)])
        return;
    acted_[size_t(ch)] = current_[size_t(ch)];
    if (SetMode)
        SetMode(ch, current_[size_t(ch)] ? TRecMode::Manual : TRecMode::Off);
}
