#pragma once
// A WAV file packed into a plain file of "S7w0" blocks with one of the six pack methods: the file is read as the
// system's sound (WavImport: 8000 Hz, 8-bit mono, whatever its own format), then cut into 64 KiB blocks and each
// block coded and appended as the pack form does it. Used by the pack tuning and by `sorvactl pack` / `tune`.

#include <QString>
#include <functional>

struct TWavFilePackResult {
    bool ok = false;
    QString error; // why it failed (one line naming the file)
    qint64 samples = 0; // samples of the sound packed
    qint64 blocks = 0;
    int rawBlocks = 0; // blocks the codec refused, stored as raw samples
};

// Packs wavFile into target (replaced; removed again when packing fails). method 0..5, quality 0..100 (used by
// method 1), imageWidth the picture width of method 1. rawBlock, when set, hears of every block stored raw
// (its number from 1 and the codec's reason).
TWavFilePackResult PackWavFile(const QString& wavFile, const QString& target, int method, int quality, int imageWidth,
                               const std::function<void(qint64 block, const QString& reason)>& rawBlock = {});
