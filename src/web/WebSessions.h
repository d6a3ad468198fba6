#pragma once
// Signed-in sessions. A session id is 32 random bytes (hex) handed to the browser once, in an HttpOnly cookie;
// the store keeps only its BLAKE2b digest, so the sessions file (mode 0600) gives nobody a way in. The CSRF
// token of a session is derived from its id (keyed BLAKE2b), so it is never stored either: the page reads it
// from GET /api/session and sends it in X-CSRF-Token with every change.
//
// Life: Create -> Find (until the expiry, absolute from the sign-in) -> Remove (sign-out) or expiry. A session
// also ends when its user is removed or its role changes (the caller checks the account on every request).
//
// Threads: every method takes the object's lock. The clock is injectable for the tests of expiry.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QString>

#include <functional>
#include <optional>

struct TWebSession {
    QString user;
    QDateTime created, expires; // UTC
};

class TWebSessions {
public:
    using Clock = std::function<QDateTime()>;
    // file: where the sessions survive a restart of the service (empty: in memory only).
    TWebSessions(QString file, int minutes, Clock clock = {});

    // Reads the file (expired entries are dropped). A missing or damaged file is no sessions.
    void Load();

    // A new session for user; returns its id (the cookie value).
    QByteArray Create(const QString& user);
    // The live session of an id, if any.
    std::optional<TWebSession> Find(const QByteArray& id);
    // Ends the session (sign-out). True when there was one.
    bool Remove(const QByteArray& id);
    // Ends every session of a user (removed or changed account).
    void RemoveUser(const QString& user);

    // The CSRF token of a session id.
    static QByteArray CsrfToken(const QByteArray& id);
    // Whether token is the CSRF token of the id (constant time).
    static bool CsrfMatches(const QByteArray& id, const QByteArray& token);
    // Whether text has the shape of a session id (64 hex digits).
    static bool LooksLikeId(const QByteArray& text);

    int Minutes() const { return minutes_; }

private:
    QDateTime now() const;
    void saveLocked();

    const QString file_;
    const int minutes_;
    const Clock clock_;
    QMutex lock_;
    QHash<QByteArray, TWebSession> sessions_; // GUARDED_BY(lock_); key: digest of the id
};
