// Fuzz entry: reading a WAV file and, when it holds coded sound, decoding it to PCM.
#include "pack/TVXAcm.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = QDir::tempPath() + QStringLiteral("/fuzz_pack_loadwav_%1.wav").arg(::getpid());
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    TVXAcm acm;
    if (acm.LoadWav(path) == 0 && TVXAcm::CodeOfFormat(acm.Format) > 199) {
        acm.DecodeLimit = 1 << 20;
        TWaveFormat pcm = TVXAcm::FormatOfCode(TVXAcm::CodePcm);
        acm.Convert(pcm);
    }
    return 0;
}
