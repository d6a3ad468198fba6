/*
 * Keeps the web users in a JSON file, with a copy in memory guarded by one mutex. Reading methods
 * compare the file's stamp with the one last loaded and parse again only when it differs. Changes
 * share one path: the input is checked and hashed first, then mutex and file lock are taken, the
 * file is reloaded, a copy of the list is edited and written whole, and the copy becomes the list
 * in memory once the write has succeeded. Sign-ins look the user up through the same list and
 * verify the password after the mutex is released.
 */
#include "web/WebAccounts.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRegularExpression>

#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kernel/Channels.h"

namespace {

// Holds an exclusive advisory lock on "<file>.lock" while a change is read, made and written, so two
// administrators' commands never lose each other's change.
class FileChangeLock {
public:
    // The lock sits on a file of its own because the users file is replaced by each change, which
    // would leave a lock on the old file guarding nothing. flock waits for the present holder; a
    // failure leaves fd_ at -1 for Held() to report.
    explicit FileChangeLock(const QString& file)
    {
        fd_ = ::open(QFile::encodeName(file + QStringLiteral(".lock")).constData(),
                     O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FileChangeLock()
    {
        // Closing the descriptor also releases the flock. 0 is a valid descriptor, so the test is
        // for -1, not for zero.
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileChangeLock(const FileChangeLock&) = delete;
    FileChangeLock& operator=(const FileChangeLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Hashing and verifying both convert here: with two different encodings, passwords beyond ASCII
// would stop matching their stored hashes.
QByteArray passwordBytes(const QString& password)
{
    return password.toUtf8();
}

} // namespace

// These names are stored in the users file, so renaming one makes reloadIfChanged refuse files
// written before. A value outside the enum gets the name with the fewest rights.
QString WebRoleName(TWebRole role)
{
    switch (role) {
    case TWebRole::Supervisor: return QStringLiteral("supervisor");
    case TWebRole::Administrator: return QStringLiteral("administrator");
    case TWebRole::Listener: break;
    }
    return QStringLiteral("listener");
}

std::optional<TWebRole> ParseWebRole(const QString& name)
{
    for (TWebRole r : {TWebRole::Listener, TWebRole::Supervisor, TWebRole::Administrator})
        if (name == WebRoleName(r))
            return r;
    return std::nullopt;
}

bool TWebAccount::MayHear(int channel) const
{
    // The channel list binds listeners only: with channels 3 and 5 a listener hears 5 but not 4,
    // while a supervisor with the same list hears both.
    return role != TWebRole::Listener || channels.isEmpty() || channels.contains(channel);
}

TWebAccounts::TWebAccounts(QString file)
    : file_(std::move(file))
{
}

QString TWebAccounts::NameProblem(const QString& name)
{
    // One leading character plus up to 31 more gives the 32. The anchored pattern must match the
    // whole name, so "bob smith" fails instead of passing on its "bob".
    static const QRegularExpression good(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_][A-Za-z0-9._-]{0,31}")));
    if (!good.match(name).hasMatch())
        return QStringLiteral(
            "a user name is 1 to 32 letters A-Z, digits, '.', '_' or '-', not starting with '.' or '-'");
    return {};
}

QString TWebAccounts::PasswordProblem(const QString& password)
{
    if (password.size() < 8)
        return QStringLiteral("a password has at least 8 characters");
    if (password.size() > 128)
        return QStringLiteral("a password has at most 128 characters");
    return {};
}

// Each call draws a new salt, so equal passwords give different strings. An empty result means
// failure, and callers test for that.
QByteArray TWebAccounts::hashPassword(const QString& password, QString* error)
{
    const QByteArray pw = passwordBytes(password);
    char out[crypto_pwhash_STRBYTES];
    const int rc = crypto_pwhash_str(out, pw.constData(), size_t(pw.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                     crypto_pwhash_MEMLIMIT_INTERACTIVE);
    if (rc != 0) {
        *error = QStringLiteral("the password could not be hashed (out of memory)");
        return {};
    }
    return QByteArray(out);
}

bool TWebAccounts::Load(QString* error)
{
    QMutexLocker guard(&lock_);
    stamp_ = {};
    return reloadIfChanged(error);
}

bool TWebAccounts::reloadIfChanged(QString* error)
{
    // The stamp is taken before the read. If the file is replaced in between, the stamp kept is
    // the older one and the next call reads again.
    const TFileStamp now = FileStampOf(file_);
    // Equal stamps are not enough when the file is missing: after Load has reset the stamp, users
    // read earlier may still be in users_ and have to be cleared below.
    if (now == stamp_ && (now.exists || users_.isEmpty()))
        return true;
    if (!now.exists) {
        users_.clear();
        stamp_ = now;
        return true;
    }
    QByteArray bytes;
    QString why;
    if (!ReadRegularFile(file_, &bytes, &why, 16 << 20)) {
        *error = why;
        return false;
    }
    QJsonParseError pe{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
    // On a damaged file users_ and stamp_ keep their last good values, so the former list stays in
    // use and the next call tries the file again.
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = QStringLiteral("the users file '%1' is damaged: %2").arg(file_, pe.errorString());
        return false;
    }
    QList<TWebAccount> users;
    for (const auto& v : doc.object().value(QStringLiteral("users")).toArray()) {
        const QJsonObject o = v.toObject();
        TWebAccount a;
        a.name = o.value(QStringLiteral("name")).toString();
        const auto role = ParseWebRole(o.value(QStringLiteral("role")).toString());
        a.hash = o.value(QStringLiteral("hash")).toString().toLatin1();
        // One bad entry refuses the whole file. Skipping it would let the next save erase that
        // user.
        if (!NameProblem(a.name).isEmpty() || !role || a.hash.isEmpty()) {
            *error = QStringLiteral("the users file '%1' holds a damaged entry").arg(file_);
            return false;
        }
        a.role = *role;
        // An element that is not an integer becomes 0; the list stays non-empty and so still
        // limits the listener.
        for (const auto& c : o.value(QStringLiteral("channels")).toArray())
            a.channels.append(c.toInt());
        users.append(a);
    }
    users_ = users;
    stamp_ = now;
    return true;
}

bool TWebAccounts::save(const QList<TWebAccount>& users, QString* error)
{
    QJsonArray list;
    for (const TWebAccount& a : users) {
        QJsonArray channels;
        for (int c : a.channels)
            channels.append(c);
        list.append(QJsonObject{{QStringLiteral("name"), a.name},
                                {QStringLiteral("role"), WebRoleName(a.role)},
                                {QStringLiteral("channels"), channels},
                                {QStringLiteral("hash"), QString::fromLatin1(a.hash)}});
    }
    const QByteArray bytes =
        QJsonDocument(QJsonObject{{QStringLiteral("users"), list}}).toJson(QJsonDocument::Indented);
    QString why;
    if (!TReplaceFile::WriteWhole(file_, bytes, TReplaceFile::LinkRule::ReplaceLink, &why, 0600)) {
        *error = why;
        return false;
    }
    // A file that existed before keeps its mode through the replace: the hashes are never readable by others.
    ::chmod(QFile::encodeName(file_).constData(), 0600);
    // Memory follows the file only after a successful write. The new stamp is taken after the
    // chmod, so our own write is not read back as a foreign change.
    users_ = users;
    stamp_ = FileStampOf(file_);
    return true;
}

bool TWebAccounts::change(QString* error, const std::function<bool(QList<TWebAccount>&)>& edit)
{
    QMutexLocker guard(&lock_);
    FileChangeLock lock(file_);
    if (!lock.Held()) {
        *error = QStringLiteral("cannot lock '%1.lock'").arg(file_);
        return false;
    }
    // Reloading under the file lock is what keeps another process's change: editing an older list
    // would write that change away.
    if (!reloadIfChanged(error))
        return false;
    // The edit works on a copy, so a refusing edit or a failed save leaves users_ as it was.
    QList<TWebAccount> users = users_;
    return edit(users) && save(users, error);
}

bool TWebAccounts::Add(const QString& name, TWebRole role, const QList<int>& channels, const QString& password,
                       QString* error)
{
    if (const QString p = NameProblem(name); !p.isEmpty())
        return (*error = p), false;
    if (const QString p = PasswordProblem(password); !p.isEmpty())
        return (*error = p), false;
    for (int c : channels)
        if (c < 1 || c > MaxChannels)
            return (*error = QStringLiteral("%1 is no channel (1 to %2)").arg(c).arg(MaxChannels)), false;
    // Hashing is slow by design and therefore done before change() takes the locks.
    const QByteArray hash = hashPassword(password, error);
    if (hash.isEmpty())
        return false;
    // The duplicate check belongs inside the edit, where the list is current. Names compare by
    // case: "Bob" and "bob" are two users.
    return change(error, [&](QList<TWebAccount>& users) {
        for (const TWebAccount& a : users)
            if (a.name == name)
                return (*error = QStringLiteral("the user \"%1\" exists already").arg(name)), false;
        users.append(TWebAccount{name, role, role == TWebRole::Listener ? channels : QList<int>{}, hash});
        return true;
    });
}

bool TWebAccounts::SetPassword(const QString& name, const QString& password, QString* error)
{
    if (const QString p = PasswordProblem(password); !p.isEmpty())
        return (*error = p), false;
    const QByteArray hash = hashPassword(password, error);
    if (hash.isEmpty())
        return false;
    return change(error, [&](QList<TWebAccount>& users) {
        for (TWebAccount& a : users)
            if (a.name == name) {
                a.hash = hash;
                return true;
            }
        return (*error = QStringLiteral("no user \"%1\"").arg(name)), false;
    });
}

bool TWebAccounts::Remove(const QString& name, QString* error)
{
    return change(error, [&](QList<TWebAccount>& users) {
        for (qsizetype i = 0; i < users.size(); ++i)
            if (users[i].name == name) {
                users.removeAt(i);
                return true;
            }
        return (*error = QStringLiteral("no user \"%1\"").arg(name)), false;
    });
}

QList<TWebAccount> TWebAccounts::List()
{
    QMutexLocker guard(&lock_);
    QString ignored;
    // A read error is dropped here and the last good list returned; Load is the call that reports
    // it.
    reloadIfChanged(&ignored);
    return users_;
}

std::optional<TWebAccount> TWebAccounts::Find(const QString& name)
{
    // List takes lock_, which is not recursive, so calling Find with the lock held would deadlock.
    for (const TWebAccount& a : List())
        if (a.name == name)
            return a;
    return std::nullopt;
}

std::optional<TWebAccount> TWebAccounts::Verify(const QString& name, const QString& password)
{
    std::optional<TWebAccount> account = Find(name);
    QByteArray hash;
    if (account) {
        hash = account->hash;
    } else {
        QMutexLocker guard(&lock_);
        // Made once, at the first unknown name, with the same cost limits as real hashes, so that
        // verifying against it takes as long.
        if (dummyHash_.isEmpty()) {
            QString ignored;
            dummyHash_ = hashPassword(QStringLiteral("no such user, same cost"), &ignored);
        }
        hash = dummyHash_;
    }
    const QByteArray pw = passwordBytes(password);
    const bool match =
        !hash.isEmpty() && crypto_pwhash_str_verify(hash.constData(), pw.constData(), size_t(pw.size())) == 0;
    // Both tests are needed: a password equal to the dummy text matches the dummy hash, yet there
    // is no account to return.
    if (!account || !match)
        return std::nullopt;
    return account;
}
