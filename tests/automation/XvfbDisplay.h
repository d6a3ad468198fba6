#pragma once
// A private X server for one test: Xvfb on a display number it picks itself (no clash with other displays).

#include <QProcess>
#include <QString>

class XvfbDisplay {
public:
    XvfbDisplay();
    ~XvfbDisplay();

    static bool Installed();
    bool Started() const { return !FDisplay.isEmpty(); }
    QString Error() const { return FError; }
    QString Display() const { return FDisplay; } // e.g. ":5"

private:
    QProcess FServer;
    QString FDisplay;
    QString FError;
};
