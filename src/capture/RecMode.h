#pragma once
// A channel's recording mode. The numbers are what the configuration stores ("Cfg.VX.RecState", and the
// client mode's "RecState" keys in section "Server") and stay.

enum class TRecMode { Off = 0, Automatic = 1, Manual = 2 };

// A stored number as a mode: anything but 1 (automatic) and 2 (manual) is off.
constexpr TRecMode RecModeFromStored(int value)
{
    return value == 1 ? TRecMode::Automatic : value == 2 ? TRecMode::Manual : TRecMode::Off;
}
