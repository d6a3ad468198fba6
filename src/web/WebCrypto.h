#pragma once
// The few primitives of libsodium the web service uses, in one place: random tokens, BLAKE2b digests, constant
// time comparison. Init() must have succeeded (once per process) before any other call.

#include <QByteArray>

namespace WebCrypto {

// sodium_init; false when libsodium cannot be used (the service then refuses to start).
bool Init();

// n random bytes as lower-case hex (2n characters).
QByteArray RandomHex(int n);

// BLAKE2b-256 of data (keyed with key, 16 to 64 bytes, when not empty), as lower-case hex.
QByteArray Blake2bHex(const QByteArray& data, const QByteArray& key = {});

// Equality that takes the same time wherever the first difference lies.
bool SameBytes(const QByteArray& a, const QByteArray& b);

} // namespace WebCrypto
