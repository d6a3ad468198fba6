// Fuzz entry: unpacking a packed ".s7w" file (plain) or a packed ring into a WAV file. The first input byte picks
// plain file or ring of 1024-byte records; the rest is the file.
#include "pack/TWavUnPack.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const QString dir = QDir::tempPath() + QStringLiteral("/fuzz_pack_s7w_%1/").arg(::getpid());
    QDir().mkpath(dir);
    const QString source = dir + QStringLiteral("in.pkc");
    const QString target = dir + QStringLiteral("out.wav");
    {
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    const bool ring = data[0] & 1;
    const qint64 records = ring ? qMax<qint64>(1, qint64(size - 1) / 1024) : 0;
    TWavUnPack unpack;
    if (unpack.StartUnpack(source, target, records, 0)) {
        for (int guard = 0; guard < 100000; ++guard) {
            if (!unpack.ReadNextBlock())
                break;
            unpack.DecodeBlock();
            if (!unpack.BlockOk || !unpack.WriteBlock() || unpack.LastBlockRead())
                break;
        }
    }
    QFile::remove(target);
    return 0;
}
