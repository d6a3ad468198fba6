/*
 * Turns the sound into 8-bit samples in memory, spools them to a temporary file and runs the
 * packer over that file. After one Start, each pass loads a block, codes it and appends it to the
 * target, until the packer reports the last block. Errors return early with the reason in the
 * result.
 */
#include "pack/WavFilePack.h"

#include "pack/TWavPack.h"
#include "pack/WavImport.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

TWavFilePackResult PackWavFile(const QString& wavFile, const QString& target, int method, int quality, int imageWidth,
                               const std::function<void(qint64 block, const QString& reason)>& rawBlock)
{
    TWavFilePackResult result;
    QByteArray samples;
    if (!WavImport::ReadAs8kMono8(wavFile, samples, &result.error))
        return result;
    // The packer reads its source from a file: the converted samples go to a private temporary one.
    QTemporaryDir temp;
    const QString source = temp.filePath(QStringLiteral("source.raw"));
    QFile sf(source);
    // File writes are buffered, so a full disk may show only at the flush; hence both are tested.
    if (!temp.isValid() || !sf.open(QIODevice::WriteOnly) || sf.write(samples) != samples.size() || !sf.flush()) {
        result.error = QStringLiteral("cannot write a temporary file");
        return result;
    }
    sf.close();
    QFile::remove(target);
    // Armed before the packer exists, so on failure pack is destroyed first and the partial target
    // is deleted afterwards.
    auto removeTarget = qScopeGuard([&target] { QFile::remove(target); });

    // Plain files with 1-byte records, blocks of 64 KiB, at the true rate 8000 (as the pack form stores them).
    TWavPack pack;
    pack.BlockSize = 65536;
    pack.src_CBRec = 1;
    pack.smp_CBRec = 1;
    pack.src_Freq = 8000;
    pack.smp_Freq = 0;
    if (!pack.Start(source, 0, 0, samples.size(), 0, target, 0, quality, imageWidth, 1, 0, method)) {
        result.error = pack.LastError;
        return result;
    }
    do {
        if (!pack.LoadNextBlock()) {
            result.error = pack.LastError;
            return result;
        }
        pack.PackBlock();
        // A coding error does not end the run: the block is counted and still appended.
        if (!pack.LastCodingError.isEmpty()) {
            ++result.rawBlocks;
            if (rawBlock)
                rawBlock(pack.BlocksRead, pack.LastCodingError);
        }
        if (!pack.Append()) {
            result.error = pack.LastError;
            return result;
        }
    } while (!pack.IsLastBlock());
    removeTarget.dismiss();
    result.ok = true;
    result.samples = samples.size();
    result.blocks = pack.BlockCount;
    return result;
}
