/*
 * Loads the sample bytes of a small WAV file and scales them to line heights for drawing.
 * LoadOscillogram checks the header and walks the chunks to the data; OscillogramColumns works on
 * those bytes alone, so a redraw at another width needs no file access.
 */
#include "player/Oscillogram.h"

#include "platform/files/SafeFile.h"

#include <QtEndian>

#include <fcntl.h>

TOscillogramFile LoadOscillogram(const QString& file)
{
    TOscillogramFile out;
    QFile f;
    if (!OpenRegularQFile(f, file, O_RDONLY))
        return out;
    const QByteArray head = f.read(44);
    if (head.size() < 44 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return out;
    out.riffWave = true;
    const auto* h = reinterpret_cast<const uchar*>(head.constData());
    const quint32 fmtSize = qFromLittleEndian<quint32>(h + 16);
    const quint16 channels = qFromLittleEndian<quint16>(h + 22);
    const quint32 rate = qFromLittleEndian<quint32>(h + 24);
    const quint16 bits = qFromLittleEndian<quint16>(h + 34);
    if (channels != 1 || rate > 8192 || bits != 8)
        return out;
    const qint64 size = f.size();
    // The first chunk after "fmt " starts at 20 plus its declared size: 36 for a size of 16. The
    // sum is 64-bit, so a huge declared size ends the loop instead of wrapping.
    qint64 at = 20 + qint64(fmtSize);
    while (at + 8 <= size) {
        if (!f.seek(at))
            return out;
        const QByteArray chunk = f.read(8);
        if (chunk.size() < 8)
            return out;
        const quint32 length = qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(chunk.constData()) + 4);
        if (chunk.startsWith("data")) {
            // A declared size past the end of the file keeps what is there.
            out.samples = f.read(qMin<qint64>(length, size - at - 8));
            return out;
        }
        // Chunks are padded to even length: a length of 5 moves on by 8 + 5 + 1 = 14 bytes.
        at += 8 + qint64(length) + (length & 1);
    }
    return out;
}

QVector<int> OscillogramColumns(const QByteArray& samples, int width)
{
    QVector<int> columns(qMax(0, width), 0);
    if (samples.isEmpty() || width <= 0)
        return columns;
    const qint64 n = qMax<qint64>(1, samples.size() / width);
    // Silence (128) gives 0, a sample of 0 gives 16 and 255 gives 15.
    for (int x = 0; x < width && x * n < samples.size(); ++x)
        columns[x] = qAbs(int(quint8(samples[qsizetype(x * n)])) - 128) / 8;
    return columns;
}
