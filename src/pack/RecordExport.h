#pragma once
// One recording out of a packed ring (or a plain ".s7w" file) into an 8-bit mono WAV file: every block from
// the recording's first header on is read, decoded and written, until the block marked last. A failure leaves
// no partial output.

#include <QString>
#include <QtGlobal>

struct TUnpackResult {
    bool ok = false;
    QString error; // why it failed
    qint64 samples = 0; // bytes of sound written after the WAV header
    qint64 declared = -1; // the recording's size as its blocks declare it
    int sampleRate = 0;
    int blocks = 0;
};

// ringRecords: the ring's capacity in 1024-byte records (0: a plain file); pos: the byte position of the
// recording's first block header (a row's StartPos x 1024).
TUnpackResult UnpackToWav(const QString& source, qint64 ringRecords, qint64 pos, const QString& wavFile);
