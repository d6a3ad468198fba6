#pragma once
// Helpers shared by the packing tests.

#include "signal/SyntheticSpeech.h"
#include "pack/TArray1D.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline std::unique_ptr<TArray1D> ByteArrayOf(const QByteArray& bytes)
{
    auto a = std::make_unique<TArray1D>(0, qint32(bytes.size()) - 1, TArray1D::ElByte);
    if (!bytes.isEmpty())
        std::memcpy(a->Data(), bytes.constData(), size_t(bytes.size()));
    return a;
}

inline QByteArray BytesOf(const quint8* p, qint64 n) { return QByteArray(reinterpret_cast<const char*>(p), qsizetype(n)); }

// Largest cross-correlation lag in -range..range between two signals (where the second best matches the first).
inline int BestLag(const QByteArray& a, const QByteArray& b, int range)
{
    int best = 0;
    double bestScore = -1e300;
    const qsizetype n = std::min(a.size(), b.size());
    double ma = 0, mb = 0;
    for (qsizetype i = 0; i < n; ++i) {
        ma += quint8(a[i]);
        mb += quint8(b[i]);
    }
    ma /= double(qMax<qsizetype>(1, n));
    mb /= double(qMax<qsizetype>(1, n));
    for (int lag = -range; lag <= range; ++lag) {
        double s = 0;
        for (qsizetype i = range; i + range < n; ++i)
            s += (double(quint8(a[i])) - ma) * (double(quint8(b[i + lag])) - mb);
        if (s > bestScore) {
            bestScore = s;
            best = lag;
        }
    }
    return best;
}
