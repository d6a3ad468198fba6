#pragma once
// User-bound protection of small secrets (the password block): libsodium's secret box (XSalsa20-Poly1305)
// with a random per-user key kept in a file readable by the user alone (MakerConfigDir() + "key", mode 0600).
//
// A sealed value is "SVX1" + 24-byte nonce + ciphertext with its 16-byte tag.

#include <QByteArray>
#include <QString>

namespace SecretBox {

enum class OpenResult {
    Ok,
    NotSealed, // the bytes do not carry the sealed form
    NoKey, // the key file is missing or unusable
    Damaged, // the value was changed, cut short, or sealed with another key
};

// The per-user key file.
QString DefaultKeyFile();

// True when the bytes begin with the sealed form's mark and are long enough to be one.
bool LooksSealed(const QByteArray& bytes);

// Seals the plain bytes. The key file is created (mode 0600) when missing; an unusable one (wrong size) is
// replaced, since nothing sealed with it can be opened anyway. False when no key could be made or read.
bool Seal(const QByteArray& plain, QByteArray& sealed, const QString& keyFile = DefaultKeyFile());

// Opens a sealed value. Never creates a key.
OpenResult Open(const QByteArray& sealed, QByteArray& plain, const QString& keyFile = DefaultKeyFile());

// Overwrites the bytes with zeros (the compiler may not drop it).
void Wipe(QByteArray& bytes);

} // namespace SecretBox
