#pragma once
// One shared automation object per program identifier for the whole process, with the count of its users.
// The entries live in a process-wide list from the first use of an identifier to the end of the process;
// the object of an entry exists while at least one user is attached and is re-created when its server died.

#include "automation/TAutoObject.h"

#include <QString>
#include <vector>

class TGlobalServer {
public:
    explicit TGlobalServer(const QString& progId);

    QString ProgID() const { return FProgID; }
    int UserCount() const { return FUserCount; }
    const TAutoObject& Object() const { return FObject; }

    // Discards the old object and creates a new one by the identifier; null when that failed.
    void Connect();
    // Discards the object (the users stay attached; the next GetObject connects again).
    void Disconnect();
    // True when the object answers the "CheckLink" probe, or answers that it has no such member. A null
    // object, a gone server process or an undeliverable call mean the link is dead.
    bool LinkAlive() const;
    // Makes sure the object is alive (connects again when not) and returns a copy of it.
    TAutoObject LiveObject();

    void AddUser(); // the first user connects
    void ReleaseUser(); // the last user releases the object (and with it the server)

    // The process-wide list. Search: ignoring letter case, the last match wins; -1 when none.
    static int IndexOf(const QString& progId);
    // Index of the entry for progId, appended when there is none yet.
    static int FindOrAdd(const QString& progId);
    // The entry at an index of the list; nullptr when the index is outside it or the list is gone.
    static TGlobalServer* At(int index);
    // False once the list has been freed at the end of the process.
    static bool ListExists();

private:
    QString FProgID;
    TAutoObject FObject;
    int FUserCount = 0;
};
