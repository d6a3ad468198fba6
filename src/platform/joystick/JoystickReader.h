#pragma once
// The game-port buttons the line control reads: which buttons of a joystick are down now. An interface, so the
// line control is tested with a scripted reader and no device.
//
// TLinuxJoystickReader reads the Linux joystick interface: joystick n (0-based) is /dev/input/js<n>, opened
// without blocking on first use; every poll drains the device's queued events (the initial state comes as
// events too) and keeps the button mask. A device that is missing or fails is closed and reads as an error;
// the next poll tries to open it again, so a joystick plugged in later is found.

#include <QtGlobal>

#include <map>

class IJoystickReader {
public:
    virtual ~IJoystickReader() = default;
    // The buttons of joystick n (bit b set: button b + 1 down). False on a read error.
    virtual bool Buttons(int joystick, quint32& mask) = 0;
    // Lets go of joystick n (closes it); the next read opens it again.
    virtual void Release(int joystick) = 0;
};

class TLinuxJoystickReader : public IJoystickReader {
public:
    TLinuxJoystickReader() = default;
    ~TLinuxJoystickReader() override;
    TLinuxJoystickReader(const TLinuxJoystickReader&) = delete;
    TLinuxJoystickReader& operator=(const TLinuxJoystickReader&) = delete;

    bool Buttons(int joystick, quint32& mask) override;
    void Release(int joystick) override;

private:
    struct Device {
        int fd = -1;
        quint32 mask = 0;
    };
    std::map<int, Device> devices_;
};
