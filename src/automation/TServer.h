#pragma once
// One user's link to an automation server by program identifier. All users of the same identifier (in any
// letter case) share one object; the object is released when the last of them detaches.

#include "automation/TAutoObject.h"

#include <QString>

class TServer {
public:
    explicit TServer(const QString& progId);
    ~TServer();
    TServer(const TServer&) = delete;
    TServer& operator=(const TServer&) = delete;

    QString ProgID() const { return FProgID; }
    bool Attached() const { return FIndex >= 0; }

    // Attaches when needed, makes sure the shared object is alive (probing it, and creating a new one when
    // its server has gone) and returns a copy of it: null when the server could not be reached. Members are
    // called on it by name; every call can fail and says how.
    TAutoObject GetObject();

    // Releases this user's share of the object (also done by the destructor).
    void Detach();

private:
    void Attach();

    QString FProgID;
    int FIndex = -1;
};
