#pragma once
// The accounts of the web service: one JSON file (mode 0600, replaced whole) of users, each with a role, for a
// listener optionally the channels it may hear, and the password as an Argon2id string (libsodium's
// crypto_pwhash_str: salt and limits inside). Passwords never leave this class in any form but that hash.
//
// Roles: a listener hears calls (of its channels, when limited), a supervisor also changes comments and
// exports, an administrator also manages users and reads the audit log.
//
// Threads: every method takes the object's lock. The file is read again when another process (sorvactl web
// user ...) has replaced it since, so a change of the administrator reaches a running service.

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "platform/files/SafeFile.h"

enum class TWebRole { Listener = 0, Supervisor = 1, Administrator = 2 };

QString WebRoleName(TWebRole role);
std::optional<TWebRole> ParseWebRole(const QString& name);

struct TWebAccount {
    QString name;
    TWebRole role = TWebRole::Listener;
    QList<int> channels; // a listener's channels; empty: all
    QByteArray hash; // Argon2id string

    // Whether this account may hear a call of the channel.
    bool MayHear(int channel) const;
    bool MayEditComments() const { return role >= TWebRole::Supervisor; }
    bool IsAdministrator() const { return role == TWebRole::Administrator; }
};

class TWebAccounts {
public:
    explicit TWebAccounts(QString file);

    // A user name: 1 to 32 of A-Z a-z 0-9 . _ - (no leading dot or dash). Empty when good, else why not.
    static QString NameProblem(const QString& name);
    // A password: 8 to 128 characters. Empty when good, else why not.
    static QString PasswordProblem(const QString& password);

    // The file as it stands (a missing file is no users). False with *error for a damaged or unreadable file.
    bool Load(QString* error);

    // Changes, each written to the file at once; false with *error (and the file as it was) on a bad name,
    // password or channel list, an existing (Add) or missing user, or a failed write.
    bool Add(const QString& name, TWebRole role, const QList<int>& channels, const QString& password, QString* error);
    bool SetPassword(const QString& name, const QString& password, QString* error);
    bool Remove(const QString& name, QString* error);

    QList<TWebAccount> List();
    std::optional<TWebAccount> Find(const QString& name);

    // The account when name and password match; a missing user costs as much time as a wrong password.
    std::optional<TWebAccount> Verify(const QString& name, const QString& password);

private:
    bool reloadIfChanged(QString* error);
    // Under the lock of the object and of the file: the users as the file holds them now, changed by edit
    // (false with *error: nothing written), then written.
    bool change(QString* error, const std::function<bool(QList<TWebAccount>&)>& edit);
    bool save(const QList<TWebAccount>& users, QString* error);
    static QByteArray hashPassword(const QString& password, QString* error);

    const QString file_;
    QMutex lock_;
    QList<TWebAccount> users_;
    TFileStamp stamp_;
    QByteArray dummyHash_; // verified against for a missing user
};
