#include "pack/RecordExport.h"

#include "pack/TWavUnPack.h"

#include <QFile>

TUnpackResult UnpackToWav(const QString& source, qint64 ringRecords, qint64 pos, const QString& wavFile)
{
    TUnpackResult result;
    TWavUnPack unpack;
    unpack.smp_CBRec = ringRecords > 0 ? 1024 : 1;
    if (!unpack.StartUnpack(source, wavFile, ringRecords, pos)) {
        result.error = unpack.LastError;
        return result;
    }
    for (;;) {
        bool ok = unpack.ReadNextBlock();
        if (ok) {
            unpack.DecodeBlock();
            ok = unpack.BlockOk && unpack.WriteBlock();
        }
        if (!ok) {
            result.error = unpack.LastError;
            QFile::remove(wavFile);
            return result;
        }
        if (unpack.LastBlockRead())
            break;
    }
    result.ok = true;
    result.samples = unpack.TargetPos - 44;
    result.declared = unpack.Header.TotalBytes();
    result.sampleRate = unpack.Header.SampleRate();
    result.blocks = unpack.BlocksDone;
    return result;
}
