/*
 * Thin wrappers that take and return QByteArray around libsodium's random, hashing and comparison
 * calls.
 */
#include "web/WebCrypto.h"

#include <sodium.h>

namespace WebCrypto {

bool Init()
{
    // sodium_init gives 1 when it has already run, so a repeated call succeeds too.
    return sodium_init() >= 0;
}

QByteArray RandomHex(int n)
{
    QByteArray raw(n, '\0');
    randombytes_buf(raw.data(), size_t(n));
    QByteArray hex = raw.toHex();
    sodium_memzero(raw.data(), size_t(raw.size()));
    return hex;
}

QByteArray Blake2bHex(const QByteArray& data, const QByteArray& key)
{
    unsigned char out[32];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()),
                       key.isEmpty() ? nullptr : reinterpret_cast<const unsigned char*>(key.constData()),
                       size_t(key.size()));
    return QByteArray(reinterpret_cast<const char*>(out), sizeof out).toHex();
}

bool SameBytes(const QByteArray& a, const QByteArray& b)
{
    // Sizes are compared first, because sodium_memcmp reads the same number of bytes from both
    // buffers.
    return a.size() == b.size() && sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace WebCrypto
