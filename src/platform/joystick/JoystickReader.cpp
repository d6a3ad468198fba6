/*
 * Polls joystick buttons by draining queued events into a mask kept per device. Buttons opens a
 * device when its entry has no descriptor, and Release drops descriptor and mask together, so a
 * reopened device starts from 0.
 */
#include "platform/joystick/JoystickReader.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

TLinuxJoystickReader::~TLinuxJoystickReader()
{
    for (auto& [n, d] : devices_) {
        if (d.fd >= 0)
            ::close(d.fd);
    }
}

bool TLinuxJoystickReader::Buttons(int joystick, quint32& mask)
{
    mask = 0;
    if (joystick < 0 || joystick > 31)
        return false;
    Device& d = devices_[joystick];
    if (d.fd < 0) {
        const std::string path = "/dev/input/js" + std::to_string(joystick);
        d.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (d.fd < 0)
            return false;
        struct stat st {};
        // Only a character device is a joystick; anything else at that path is not read.
        if (::fstat(d.fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
            // Erases the entry that d refers to, so d must not be used after this.
            Release(joystick);
            return false;
        }
        d.mask = 0;
    }
    js_event e{};
    for (;;) {
        const ssize_t n = ::read(d.fd, &e, sizeof e);
        if (n == ssize_t(sizeof e)) {
            // Initial-state events carry JS_EVENT_INIT beside the button type, so that bit is
            // masked off first. Numbers from 32 up have no place in the mask; button number 3
            // going down sets 0x8.
            if ((e.type & ~JS_EVENT_INIT) == JS_EVENT_BUTTON && e.number < 32) {
                const quint32 bit = quint32(1) << e.number;
                d.mask = e.value ? (d.mask | bit) : (d.mask & ~bit);
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break; // all queued events read
        // Also reached when read returns 0 or a partial event.
        Release(joystick); // unplugged or broken
        return false;
    }
    mask = d.mask;
    return true;
}

void TLinuxJoystickReader::Release(int joystick)
{
    auto it = devices_.find(joystick);
    if (it == devices_.end())
        return;
    if (it->second.fd >= 0)
        ::close(it->second.fd);
    devices_.erase(it);
}
