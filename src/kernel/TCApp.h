#pragma once
// The running executable.

#include <QString>

class TCApp {
public:
    // Full path of the running executable.
    static QString ExeName();
    // Its folder, ending with '/'.
    static QString ExePath();
};
