/*
 * Keeps a hash table from id digest to session and mirrors it to a JSON file. An incoming id is
 * checked for shape, hashed and looked up, so the raw id is never a key. Each change to the table
 * after loading rewrites the whole file under the same lock, which keeps the two in step. Load has
 * to run before the first Create: Create writes out only what is in memory, so the stored sessions
 * would be lost.
 */
#include "web/WebSessions.h"

#include "platform/files/SafeFile.h"
#include "web/WebCrypto.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

#include <sys/stat.h>

namespace {
QByteArray digestOf(const QByteArray& id)
{
    return WebCrypto::Blake2bHex(id);
}
} // namespace

TWebSessions::TWebSessions(QString file, int minutes, Clock clock)
    : file_(std::move(file))
    , minutes_(minutes)
    , clock_(std::move(clock))
{
}

QDateTime TWebSessions::now() const
{
    return clock_ ? clock_() : QDateTime::currentDateTimeUtc();
}

void TWebSessions::Load()
{
    QMutexLocker guard(&lock_);
    sessions_.clear();
    QByteArray bytes;
    if (file_.isEmpty() || !ReadRegularFile(file_, &bytes, nullptr, 64 << 20))
        return;
    const QDateTime t = now();
    // Damaged JSON parses to an empty document, so the loop runs zero times.
    for (const auto& v : QJsonDocument::fromJson(bytes).object().value(QStringLiteral("sessions")).toArray()) {
        const QJsonObject o = v.toObject();
        TWebSession s{o.value(QStringLiteral("user")).toString(),
                      QDateTime::fromString(o.value(QStringLiteral("created")).toString(), Qt::ISODate),
                      QDateTime::fromString(o.value(QStringLiteral("expires")).toString(), Qt::ISODate)};
        const QByteArray key = o.value(QStringLiteral("digest")).toString().toLatin1();
        if (key.size() == 64 && s.expires.isValid() && s.expires > t && !s.user.isEmpty())
            sessions_.insert(key, s);
    }
}

// The caller holds lock_. QMutex is not recursive, so locking here again would deadlock.
void TWebSessions::saveLocked()
{
    if (file_.isEmpty())
        return;
    QJsonArray list;
    // ISODate drops milliseconds, so after a reload a session may end up to a second earlier.
    for (auto it = sessions_.cbegin(); it != sessions_.cend(); ++it)
        list.append(QJsonObject{{QStringLiteral("digest"), QString::fromLatin1(it.key())},
                                {QStringLiteral("user"), it->user},
                                {QStringLiteral("created"), it->created.toString(Qt::ISODate)},
                                {QStringLiteral("expires"), it->expires.toString(Qt::ISODate)}});
    // A session store that cannot be written keeps the sessions in memory; they end with the process.
    TReplaceFile::WriteWhole(file_, QJsonDocument(QJsonObject{{QStringLiteral("sessions"), list}}).toJson(),
                             TReplaceFile::LinkRule::ReplaceLink, nullptr, 0600);
    ::chmod(QFile::encodeName(file_).constData(), 0600);
}

QByteArray TWebSessions::Create(const QString& user)
{
    QByteArray id = WebCrypto::RandomHex(32);
    QMutexLocker guard(&lock_);
    const QDateTime t = now();
    // Find drops only the expired session it is asked for; this sweep clears those whose browser
    // never came back.
    for (auto it = sessions_.begin(); it != sessions_.end();)
        it = it->expires <= t ? sessions_.erase(it) : std::next(it);
    // The product is computed in 64 bits; 480 minutes give 28800 seconds.
    sessions_.insert(digestOf(id), TWebSession{user, t, t.addSecs(qint64(minutes_) * 60)});
    saveLocked();
    return id;
}

std::optional<TWebSession> TWebSessions::Find(const QByteArray& id)
{
    if (!LooksLikeId(id))
        return std::nullopt;
    QMutexLocker guard(&lock_);
    const auto it = sessions_.constFind(digestOf(id));
    if (it == sessions_.cend())
        return std::nullopt;
    // The expiry moment itself is already too late, the same boundary as in Load and Create.
    if (it->expires <= now()) {
        sessions_.remove(digestOf(id));
        saveLocked();
        return std::nullopt;
    }
    // A copy, so it stays valid once the lock is released.
    return *it;
}

bool TWebSessions::Remove(const QByteArray& id)
{
    if (!LooksLikeId(id))
        return false;
    QMutexLocker guard(&lock_);
    const bool had = sessions_.remove(digestOf(id)) > 0;
    if (had)
        saveLocked();
    return had;
}

void TWebSessions::RemoveUser(const QString& user)
{
    QMutexLocker guard(&lock_);
    const qsizetype before = sessions_.size();
    sessions_.removeIf([&](const auto& it) { return it.value().user == user; });
    if (sessions_.size() != before)
        saveLocked();
}

QByteArray TWebSessions::CsrfToken(const QByteArray& id)
{
    // The extra "csrf" input makes the token differ from digestOf(id), the value that is written
    // to the file.
    return WebCrypto::Blake2bHex(QByteArrayLiteral("csrf"), id);
}

bool TWebSessions::CsrfMatches(const QByteArray& id, const QByteArray& token)
{
    // The table is not consulted: the token of an ended session still matches, so liveness has to
    // come from Find.
    return LooksLikeId(id) && WebCrypto::SameBytes(CsrfToken(id), token);
}

bool TWebSessions::LooksLikeId(const QByteArray& text)
{
    if (text.size() != 64)
        return false;
    // Capitals are refused; they would hash to another digest anyway.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}
