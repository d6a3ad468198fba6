/*
 * Seals small byte arrays with libsodium's secretbox under a key kept in a file, and opens them
 * again. Seal reads the key, or makes one when none can be read, and writes mark, nonce, tag and
 * ciphertext in a row; Open takes that layout apart and needs an existing key. Both set their
 * output only on success and wipe their copy of the key after use.
 */
#include "platform/secret/SecretBox.h"

#include "platform/AppPaths.h"
#include "platform/files/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray Mark("SVX1");
constexpr int KeyBytes = crypto_secretbox_KEYBYTES;
constexpr int NonceBytes = crypto_secretbox_NONCEBYTES;
constexpr int TagBytes = crypto_secretbox_MACBYTES;
// Limits the plain bytes, not the sealed ones: Open adds mark, nonce and tag to it before
// comparing.
constexpr qint64 MaxSealed = 1 << 20;

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Reads the key; false when the file is missing or not exactly one key long.
bool readKey(const QString& keyFile, unsigned char* key)
{
    const int fd = OpenRegularFile(keyFile, O_RDONLY);
    if (fd < 0)
        return false;
    // One byte longer than a key, so a file that is too long shows up as got == KeyBytes + 1
    // instead of passing as a key.
    unsigned char buf[KeyBytes + 1];
    ssize_t got = 0;
    while (got < KeyBytes + 1) {
        const ssize_t n = ::read(fd, buf + got, sizeof buf - size_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    const bool ok = got == KeyBytes;
    if (ok)
        memcpy(key, buf, KeyBytes);
    sodium_memzero(buf, sizeof buf);
    return ok;
}

// Writes a new random key under a temporary name (mode 0600) and renames it into place.
bool makeKey(const QString& keyFile, unsigned char* key)
{
    QDir().mkpath(QFileInfo(keyFile).absolutePath());
    const QByteArray tmp = QFile::encodeName(keyFile + QStringLiteral(".new"));
    ::unlink(tmp.constData());
    // O_EXCL insists on a new file, so the mode 0600 really applies and no leftover file is
    // reused.
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    randombytes_buf(key, KeyBytes);
    ssize_t put = 0;
    while (put < KeyBytes) {
        const ssize_t n = ::write(fd, key + put, size_t(KeyBytes - put));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        put += n;
    }
    // The data is synced before the rename, so the final name is not given to a key that failed to
    // reach storage.
    bool written = put == KeyBytes && ::fsync(fd) == 0;
    // The close stands left of && so that it runs even when the write or the sync has failed.
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(tmp.constData(), QFile::encodeName(keyFile).constData()) != 0) {
        ::unlink(tmp.constData());
        // The caller's buffer already holds the random key; it is wiped because no file keeps that
        // key.
        sodium_memzero(key, KeyBytes);
        return false;
    }
    return true;
}

} // namespace

namespace SecretBox {

QString DefaultKeyFile()
{
    return AppPaths::MakerConfigDir() + QStringLiteral("key");
}

bool LooksSealed(const QByteArray& bytes)
{
    // The smallest sealed form is that of empty input: 4 bytes of mark, 24 of nonce and 16 of tag,
    // 44 in all.
    return bytes.size() >= Mark.size() + NonceBytes + TagBytes && bytes.startsWith(Mark);
}

bool Seal(const QByteArray& plain, QByteArray& sealed, const QString& keyFile)
{
    if (!sodiumReady() || plain.size() > MaxSealed)
        return false;
    unsigned char key[KeyBytes];
    if (!readKey(keyFile, key) && !makeKey(keyFile, key))
        return false;
    QByteArray out(Mark.size() + NonceBytes + TagBytes + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data()) + Mark.size();
    memcpy(out.data(), Mark.constData(), size_t(Mark.size()));
    // A new nonce for each call: using one twice under the same key would break the cipher's
    // secrecy.
    randombytes_buf(nonce, NonceBytes);
    const int rc = crypto_secretbox_easy(nonce + NonceBytes, reinterpret_cast<const unsigned char*>(plain.constData()),
                                         static_cast<unsigned long long>(plain.size()), nonce, key);
    sodium_memzero(key, sizeof key);
    if (rc != 0)
        return false;
    sealed = out;
    return true;
}

OpenResult Open(const QByteArray& sealed, QByteArray& plain, const QString& keyFile)
{
    if (!LooksSealed(sealed))
        return OpenResult::NotSealed;
    if (sealed.size() > MaxSealed + Mark.size() + NonceBytes + TagBytes)
        return OpenResult::Damaged;
    if (!sodiumReady())
        return OpenResult::NoKey;
    unsigned char key[KeyBytes];
    if (!readKey(keyFile, key))
        return OpenResult::NoKey;
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData()) + Mark.size();
    const qsizetype cipherBytes = sealed.size() - Mark.size() - NonceBytes;
    // Example: 54 sealed bytes less mark and nonce leave 26 cipher bytes, and less the tag 10
    // plain ones.
    QByteArray out(cipherBytes - TagBytes, '\0');
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(out.data()), nonce + NonceBytes,
                                              static_cast<unsigned long long>(cipherBytes), nonce, key);
    sodium_memzero(key, sizeof key);
    // The tag did not match, which a wrong key causes just as changed bytes do.
    if (rc != 0)
        return OpenResult::Damaged;
    plain = std::move(out);
    return OpenResult::Ok;
}

void Wipe(QByteArray& bytes)
{
    // Overwritten before the clear, which by itself would release the memory with its contents
    // intact.
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

} // namespace SecretBox
