#pragma once
// The common part of a window's core object: its object name, its configuration dispatcher with the designed
// bounds, and the one instance of the run. A window's widget attaches to the core object later.

#include <QObject>
#include <QString>

class TRegDisp;

// The designed bounds of a window and which of them the configuration keeps.
struct TWindowBounds {
    bool SaveSize = false;
    bool SavePos = false;
    bool SaveVisible = false;
    int Left = 2;
    int Top = 2;
    int Width = 440;
    int Height = 200;
    bool Visible = true;
};

class TWindowCore : public QObject {
    Q_OBJECT
public:
    // The window's configuration dispatcher.
    TRegDisp* RegDisp() const { return regDisp_; }

protected:
    TWindowCore(const QString& objectName, const TWindowBounds& bounds, QObject* parent);

    TRegDisp* regDisp_ = nullptr;
};

// The one instance of a window class: set while the object lives, nullptr before and after.
template <typename T>
class TOneInstance {
public:
    static T* Instance() { return instance_ ? static_cast<T*>(instance_) : nullptr; }

protected:
    TOneInstance() { instance_ = this; }
    ~TOneInstance()
    {
        if (instance_ == this)
            instance_ = nullptr;
    }

private:
    static inline TOneInstance* instance_ = nullptr;
};
