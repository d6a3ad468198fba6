#pragma once
// One piece of sound (a wave format record and its bytes) and its conversion between 8 kHz 8-bit PCM,
// MS ADPCM, GSM 6.10 and MPEG Layer-3; reading and writing it as RIFF/WAVE files.

#include "pack/TArray1D.h"
#include "pack/TWaveFormat.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace AcmCodecs {
class Session;
}

class TVXAcm {
public:
    // Format codes: format tag x 100, 8501 for the second MPEG Layer-3 rate.
    enum : int { CodePcm = 100, CodeAdpcm = 200, CodeGsm = 4900, CodeMp3Low = 8500, CodeMp3High = 8501 };
    // The largest format record any of the codecs uses (MS ADPCM: 18 + 32); "fmt " chunks are written this long.
    static constexpr int MaxFormatSize = 50;

    TVXAcm();
    ~TVXAcm();

    TWaveFormat Format;
    std::unique_ptr<TArray1D> Data;

    // 0, or -1 (cannot open), -2 (no RIFF WAVE), -3 (no "fmt "), -4 ("fmt " too long or short), -5 (no "data"),
    // -6 (empty "data").
    int LoadWav(const QString& fileName);
    // 0, or -1 (cannot create), -2 (RIFF), -3 ("fmt "), -4 ("fact"), -5 ("data" or closing the file).
    int SaveWav(const QString& fileName) const;
    // Format 100; Data borrows count bytes at memory.
    void SetPcmData(void* memory, qint32 count);
    // memory starts with a format record (18 + cbSize bytes); Data borrows the bytes after it. False when the
    // record does not fit in length or is longer than 88 bytes.
    bool SetCodedData(void* memory, qint32 length);
    // 0, or -1..-7 (see the .cpp). On success Format = target and Data holds the converted bytes.
    int Convert(const TWaveFormat& target);

    static void FormatOfCode(TWaveFormat& record, int code);
    static TWaveFormat FormatOfCode(int code);
    static int CodeOfFormat(const TWaveFormat& record);
    // True when both directions between the two codes can be coded here.
    static bool CanConvert(int codeA, int codeB);
    // Loads a WAV file, decodes it to PCM when coded, relabels 8192 samples per second as 8000 and codes it as
    // MPEG Layer-3 at 1000 bytes per second; saves the result. 0 on success, else the first failing code.
    static int WavToMp3(const QString& sourceFile, const QString& targetFile);

    // The length trailer in the last 6 bytes ('S', 'M', int32); 0 when the marker is absent.
    static qint32 ReadTrailer(const TArray1D& data);
    static void WriteTrailer(TArray1D& data, qint32 length);
    // Where the samples of a PCM block of n bytes start after padding, and the padded length.
    static qint32 PaddedLength(qint32 n);
    static qint32 PaddingInFront(qint32 n);
    // The loudness start search over decoded bytes (first index from `from` on with two bytes >= 8 in a row).
    static qint32 StartSearch(const TArray1D& data, qint32 from);

    // Reason of the last failure of Convert, for logs.
    QString LastError;
    // Most samples a decode may produce; more fails the conversion (a guard against hostile data).
    qint64 DecodeLimit = qint64(64) * 1024 * 1024;
    // Codec state kept by the caller over a series of conversions (borrowed; none: every conversion sets its
    // codec up anew).
    AcmCodecs::Session* Session = nullptr;

private:
    void Pad();
    void Trim(qint32 storedLen);

    // The codec's output after a conversion; Data then lies over it (no copy of every converted block).
    QByteArray converted_;
};
