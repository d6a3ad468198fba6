#pragma once
// Helpers shared by the packing tests.

#include "signal/SyntheticSpeech.h"
#include "pack/TArray1D.h"
#include "pack/TWavPack.h"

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

inline QByteArray BytesOf(const quint8* p, qint64 n)
{
    return QByteArray(reinterpret_cast<const char*>(p), qsizetype(n));
}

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

// The arguments of TWavPack::Start by name, with the values most tests use: a plain source of 8-bit samples,
// picture quality 90 and width 32, no amplitude division, a plain target, method 0 (PCM).
struct TPackJob {
    QString source;
    int sampleWidth = 0; // 0: 8-bit source samples
    qint64 sourcePos = 0; // bytes
    qint64 size = 0; // samples
    qint64 sourceRing = 0; // records of the source ring (0: a plain file)
    QString target;
    qint64 targetPos = 0; // bytes
    int quality = 90;
    int imageWidth = 32;
    int ampDivisor = 1;
    qint64 targetRing = 0; // records of the target ring (0: a plain file)
    int method = 0;
};

inline bool StartPack(TWavPack& pack, const TPackJob& j)
{
    return pack.Start(j.source, j.sampleWidth, j.sourcePos, j.size, j.sourceRing, j.target, j.targetPos, j.quality,
                      j.imageWidth, j.ampDivisor, j.targetRing, j.method);
}

// Packs 8-bit samples at 8000 per second (written to the plain file scratch first) as one recording at the byte
// position targetPos of a ring of targetRing 1024-byte records; returns the recording's length in ring records
// (0 when a step failed).
inline qint64 PackRecording(const QByteArray& samples, const QString& scratch, const QString& ring, qint64 targetRing,
                            qint64 targetPos, int method, int quality = 50, int ampDivisor = 1)
{
    if (!WriteAll(scratch, samples))
        return 0;
    TWavPack pack;
    pack.src_Freq = 8000;
    if (!pack.Start(scratch, 0, 0, samples.size(), 0, ring, targetPos, quality, 32, ampDivisor, targetRing, method))
        return 0;
    do {
        if (!pack.LoadNextBlock())
            return 0;
        pack.PackBlock();
        if (!pack.Append())
            return 0;
    } while (!pack.IsLastBlock());
    return (pack.RecordBytes + 1023) / 1024;
}
