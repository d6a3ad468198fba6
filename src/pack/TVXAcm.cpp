#include "pack/TVXAcm.h"

#include "pack/AcmCodecs.h"
#include "pack/RiffFile.h"

#include "platform/files/SafeFile.h"

#include <QBuffer>
#include <QFile>
#include <fcntl.h>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Byte that fills the padding around a block before coding to ADPCM or MPEG Layer-3: the silence level, so the
// coders see no step at the edges of the sound.
constexpr quint8 PadByte = 128;

bool isCoded(int tag)
{
    return tag == 2 || tag == 49 || tag == 85;
}

} // namespace

TVXAcm::TVXAcm() = default;
TVXAcm::~TVXAcm() = default;

void TVXAcm::FormatOfCode(TWaveFormat& r, int code)
{
    r.Bytes.fill(0);
    r.SetFormatTag(quint16(code / 100));
    r.SetChannels(1);
    switch (code) {
    case CodePcm:
        r.SetSamplesPerSec(8000);
        r.SetAvgBytesPerSec(8000);
        r.SetBlockAlign(1);
        r.SetBitsPerSample(8);
        r.SetCbSize(0);
        break;
    case CodeAdpcm: {
        r.SetSamplesPerSec(8000);
        r.SetAvgBytesPerSec(4096);
        r.SetBlockAlign(256);
        r.SetBitsPerSample(4);
        r.SetCbSize(32);
        r.Put16(18, 500); // samples per block
        r.Put16(20, 7); // coefficient pairs
        static const qint16 coef[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
        for (int i = 0; i < 7; ++i) {
            r.Put16(22 + 4 * i, quint16(coef[i][0]));
            r.Put16(24 + 4 * i, quint16(coef[i][1]));
        }
        break;
    }
    case CodeGsm:
        r.SetSamplesPerSec(8000);
        r.SetAvgBytesPerSec(1625);
        r.SetBlockAlign(65);
        r.SetBitsPerSample(0);
        r.SetCbSize(2);
        r.Put16(18, 320);
        break;
    case CodeMp3Low:
    case CodeMp3High:
        r.SetSamplesPerSec(8000);
        r.SetAvgBytesPerSec(code == CodeMp3Low ? 1000 : 2000);
        r.SetBlockAlign(1);
        r.SetBitsPerSample(0);
        r.SetCbSize(12);
        r.Put16(18, 1); // ID: MPEG
        r.Put32(20, 2); // flags: padding off
        r.Put16(24, code == CodeMp3Low ? 72 : 144); // block size
        r.Put16(26, 1); // frames per block
        r.Put16(28, 1393); // codec delay
        break;
    default: break;
    }
}

TWaveFormat TVXAcm::FormatOfCode(int code)
{
    TWaveFormat r;
    FormatOfCode(r, code);
    return r;
}

// Only the byte rate tells the two MPEG Layer-3 codes apart: tag 85 with any rate other than 2000
// is reported as 8500.
int TVXAcm::CodeOfFormat(const TWaveFormat& r)
{
    if (r.FormatTag() == 85 && r.AvgBytesPerSec() == 2000)
        return CodeMp3High;
    return r.FormatTag() * 100;
}

bool TVXAcm::CanConvert(int codeA, int codeB)
{
    auto usable = [](int code) {
        switch (code) {
        case CodePcm: return true;
        case CodeAdpcm:
        case CodeGsm:
        case CodeMp3Low:
        case CodeMp3High: return AcmCodecs::Available(code);
        default: return false;
        }
    };
    if (!usable(codeA) || !usable(codeB))
        return false;
    // A stream always joins PCM with one coded format (or PCM with itself).
    return codeA == CodePcm || codeB == CodePcm;
}

// Format and Data are replaced together after the last read has succeeded, so a failed load leaves
// the previous sound in place.
int TVXAcm::LoadWav(const QString& fileName)
{
    QFile file;
    if (!OpenRegularQFile(file, fileName, O_RDONLY))
        return -1;
    RiffReader reader(file);
    const auto riff = reader.FindRiff("WAVE");
    if (!riff)
        return -2;
    const auto fmt = reader.FindChunk(*riff, "fmt ");
    if (!fmt)
        return -3;
    // 14 bytes reach up to and including the block alignment, the shortest record accepted here.
    if (fmt->Size > quint32(MaxFormatSize) || fmt->Size > quint32(TWaveFormat::MaxSize) || fmt->Size < 14)
        return -4;
    TWaveFormat format;
    if (!reader.ReadData(*fmt, reinterpret_cast<char*>(format.Bytes.data()), fmt->Size))
        return -4;
    // For example, a 30-byte chunk claiming cbSize 32 would need 50 bytes, so cbSize becomes 30 -
    // 18 = 12. Chunks under 18 bytes do not contain the field and are left as they are.
    if (fmt->Size < quint32(TWaveFormat::BaseSize + format.CbSize()) && fmt->Size >= 18)
        format.SetCbSize(quint16(fmt->Size - TWaveFormat::BaseSize)); // cbSize cannot claim bytes that are not there
    const auto data = reader.FindChunk(*riff, "data");
    if (!data)
        return -5;
    // A data chunk that claims more than the file holds (an unfinished recording) gives what is there.
    if (data->Size == 0 || data->Available == 0)
        return -6;
    // Array bounds are signed 32-bit, so a larger count could not be cast for the allocation
    // below.
    if (data->Available > quint32(std::numeric_limits<qint32>::max()))
        return -6;
    auto bytes = std::make_unique<TArray1D>(0, qint32(data->Available) - 1, TArray1D::ElByte);
    if (!reader.ReadData(*data, reinterpret_cast<char*>(bytes->Data()), data->Available))
        return -6;
    Format = format;
    Data = std::move(bytes);
    return 0;
}

int TVXAcm::SaveWav(const QString& fileName) const
{
    // Built in memory and written under a temporary name: the file appears whole or not at all.
    TReplaceFile out(fileName);
    if (!out.Open())
        return -1;
    QBuffer file;
    file.open(QIODevice::ReadWrite);
    RiffWriter writer(file);
    if (!writer.BeginRiff("WAVE"))
        return -2;
    // The chunk is written 50 bytes long for every format, with zeros after a shorter record. The
    // record's own cbSize still tells how much of it counts.
    char fmt[MaxFormatSize] = {};
    std::memcpy(fmt, Format.Bytes.data(), size_t(qMin(Format.Size(), MaxFormatSize)));
    if (!writer.WriteChunk("fmt ", fmt, MaxFormatSize))
        return -3;
    const qint64 count = Data ? Data->Count() : 0;
    const double perSec = Format.AvgBytesPerSec();
    // Derived from the byte rate: 8192 bytes of ADPCM give 8192 / 4096 * 8000 = 16000 samples. The
    // padding is included, since it is part of the coded data. A zero byte rate gives 0 instead of
    // a division by zero.
    const quint32 samples = perSec > 0 ? quint32(std::trunc(double(count) / perSec * Format.SamplesPerSec())) : 0;
    char fact[4];
    qToLittleEndian(samples, fact);
    if (!writer.WriteChunk("fact", fact, 4))
        return -4;
    if (!writer.WriteChunk("data", Data ? reinterpret_cast<const char*>(Data->Data()) : nullptr, count))
        return -5;
    if (!writer.Finish() || !out.Write(file.data()) || !out.Commit())
        return -5;
    return 0;
}

// The memory must stay alive and unchanged until Convert succeeds or Data is replaced.
void TVXAcm::SetPcmData(void* memory, qint32 count)
{
    FormatOfCode(Format, CodePcm);
    Data = TArray1D::CreateOver(0, memory, count - 1);
}

// The fixed 18 bytes are copied first because cbSize in them gives the full record length, which
// must be checked before the second copy. With cbSize 32 the record takes 50 bytes and Data starts
// at memory + 50. A record that fills the whole length is accepted with empty Data, which Convert
// then refuses. Format and Data stay as they were on failure.
bool TVXAcm::SetCodedData(void* memory, qint32 length)
{
    if (length < TWaveFormat::BaseSize || !memory)
        return false;
    TWaveFormat f;
    std::memcpy(f.Bytes.data(), memory, TWaveFormat::BaseSize);
    const qint32 recordSize = TWaveFormat::BaseSize + f.CbSize();
    if (recordSize > TWaveFormat::MaxSize || recordSize > length)
        return false;
    std::memcpy(f.Bytes.data(), memory, size_t(recordSize));
    Format = f;
    Data = TArray1D::CreateOver(0, static_cast<quint8*>(memory) + recordSize, length - recordSize - 1);
    return true;
}

// The length is returned as found, without a check against the data; Trim ignores values of zero
// or less and limits larger ones to what was decoded.
qint32 TVXAcm::ReadTrailer(const TArray1D& data)
{
    if (data.Count() < 6)
        return 0;
    const quint8* end = data.Data() + data.Count();
    if (end[-6] != 'S' || end[-5] != 'M')
        return 0;
    return qFromLittleEndian<qint32>(end - 4);
}

// Overwrites the last six bytes instead of appending, so the coded size does not change. Data
// shorter than that stay unmarked and are later decoded without trimming.
void TVXAcm::WriteTrailer(TArray1D& data, qint32 length)
{
    if (data.Count() < 6)
        return;
    quint8* end = data.Data() + data.Count();
    end[-6] = 'S';
    end[-5] = 'M';
    qToLittleEndian(length, end - 4);
}

// Rounds up to a multiple of 8192 with at least 3001 bytes of padding: 5191 bytes become 8192,
// while 5192 become 16384. Coding and decoding must use the same formula, because Trim works out
// the start of the sound from it.
qint32 TVXAcm::PaddedLength(qint32 n)
{
    return qint32((qint64(n) + 3000) / 8192 + 1) * 8192;
}

qint32 TVXAcm::PaddingInFront(qint32 n)
{
    return (PaddedLength(n) - n) / 2;
}

// Indexes are in the array's own numbering, not offsets. The result is the second byte of the
// first loud pair: for 0, 0, 9, 9, 9 searched from 0 it is 3. A pair found only at the very end
// counts as no match and gives back `from`; a start beyond the data gives the lower bound.
qint32 TVXAcm::StartSearch(const TArray1D& data, qint32 from)
{
    const qint32 lo = data.Lo();
    const qint32 hi = data.Hi();
    if (data.Count() <= 1)
        return from;
    if (hi < from)
        return lo;
    for (qint32 i = qMax(from, lo + 1); i <= hi; ++i) {
        if (data[i] >= 8 && data[i - 1] >= 8)
            return i < hi ? i : from;
    }
    return from;
}

// The new array is numbered from -front, so the first real sample keeps index 0: 8000 bytes become
// 16384, numbered -4192 to 12191.
void TVXAcm::Pad()
{
    const qint32 n = Data->Count();
    const qint32 c = PaddedLength(n);
    const qint32 front = PaddingInFront(n);
    auto padded = std::make_unique<TArray1D>(-front, c - front - 1, TArray1D::ElByte);
    padded->Fill(-front, c - front, PadByte);
    if (n > 0)
        std::memcpy(padded->Data() + front, Data->Data(), size_t(n));
    Data = std::move(padded);
}

void TVXAcm::Trim(qint32 storedLen)
{
    // Without a length trailer the decoded sound is kept whole (data coded elsewhere).
    if (storedLen <= 0)
        return;
    const qint32 count = Data->Count();
    // Our decoders deliver the samples aligned with what was coded, so the sound starts exactly where the padding
    // in front of it ended. Only data that do not fit that layout fall back to the search for the first loud
    // bytes after the padding.
    qint32 start = PaddingInFront(storedLen);
    // With a stored length of 8000 the sound should cover offsets 4192 to 12191. If only 10000
    // bytes were decoded that does not fit, and the search starts at 1600. StartSearch returns an
    // index, so the lower bound is subtracted to get an offset again.
    if (qint64(start) + storedLen > count)
        start = StartSearch(*Data, qMin(1600, start)) - Data->Lo();
    // Both limits keep the window inside the decoded bytes; a stored length that is too large just
    // gives a shorter sound.
    start = qBound(0, start, count);
    const qint32 len = qint32(qMin<qint64>(storedLen, qint64(count) - start));
    Data->Rebase(Data->Lo() + start, len);
}

int TVXAcm::Convert(const TWaveFormat& target)
{
    LastError.clear();
    if (!Data) {
        LastError = QStringLiteral("no data");
        return -4;
    }
    const int sourceCode = CodeOfFormat(Format);
    const int targetCode = CodeOfFormat(target);
    const int sourceTag = sourceCode / 100;
    const int targetTag = targetCode / 100;
    const qint32 origLen = Data->Count();
    const qint32 storedLen = ReadTrailer(*Data);

    // The formats a stream can join: 8-bit mono PCM with one coded format at 8000 samples per second, or PCM with
    // the same PCM.
    auto pcmOk = [](const TWaveFormat& f) { return f.FormatTag() == 1 && f.Channels() == 1 && f.BitsPerSample() == 8; };
    auto codedOk = [](const TWaveFormat& f, int code) {
        return f.Channels() == 1 && f.SamplesPerSec() == 8000
            && AcmCodecs::Available(code == CodeMp3High ? CodeMp3Low : code);
    };
    if (!(targetTag == 1 ? pcmOk(target) : isCoded(targetTag) && codedOk(target, targetCode))) {
        LastError = QStringLiteral("format %1 cannot be produced").arg(targetCode);
        return -2;
    }
    const bool encode = sourceTag == 1 && isCoded(targetTag);
    const bool decode = isCoded(sourceTag) && targetTag == 1;
    const bool copy = sourceTag == 1 && targetTag == 1;
    if (!(encode && pcmOk(Format) && Format.SamplesPerSec() == 8000)
        && !(decode && codedOk(Format, sourceCode) && target.SamplesPerSec() == Format.SamplesPerSec())
        && !(copy && pcmOk(Format) && Format == target)) {
        LastError = QStringLiteral("no conversion from format %1 to %2").arg(sourceCode).arg(targetCode);
        return -3;
    }
    if (origLen <= 0) {
        LastError = QStringLiteral("no data to convert");
        return -4;
    }

    if (encode && (targetTag == 2 || targetTag == 85))
        Pad();

    QByteArray out;
    if (encode) {
        if (!AcmCodecs::Encode(targetCode, Data->Data(), Data->Count(), out, &LastError, Session))
            return -6;
    } else if (decode) {
        if (!AcmCodecs::Decode(Format, Data->Data(), Data->Count(), DecodeLimit, out, &LastError, Session))
            return -6;
    } else {
        out = QByteArray(reinterpret_cast<const char*>(Data->Data()), Data->Count());
    }
    if (out.isEmpty()) {
        LastError = QStringLiteral("the codec produced nothing");
        return -6;
    }
    if (out.size() > std::numeric_limits<qint32>::max()) {
        LastError = QStringLiteral("the codec produced more than 2 GiB");
        return -6;
    }
    // The input (which may lie over the previous output) is no longer read from here on.
    converted_ = std::move(out);
    Data = TArray1D::CreateOver(0, converted_.data(), qint32(converted_.size()) - 1);
    Format = target;

    if (encode && (targetTag == 2 || targetTag == 85))
        WriteTrailer(*Data, origLen);
    else if (decode && (sourceTag == 2 || sourceTag == 85))
        Trim(storedLen);
    return 0;
}

// Load, Convert and save share the same negative numbers, so the result alone does not tell which
// step failed.
int TVXAcm::WavToMp3(const QString& sourceFile, const QString& targetFile)
{
    TVXAcm acm;
    int rc = acm.LoadWav(sourceFile);
    if (rc != 0)
        return rc;
    if (CodeOfFormat(acm.Format) > 199) {
        TWaveFormat pcm = FormatOfCode(CodePcm);
        // The PCM target takes over the source's rate because Convert refuses to decode to a
        // different one. At one byte per mono sample the byte rate equals the sample rate.
        pcm.SetSamplesPerSec(acm.Format.SamplesPerSec());
        pcm.SetAvgBytesPerSec(acm.Format.SamplesPerSec());
        if ((rc = acm.Convert(pcm)) != 0)
            return rc;
    }
    // Only the label changes and no sample is recomputed, so the sound plays 8192 / 8000 = 1.024
    // times as long. PCM at other rates than these two fails in the next Convert.
    if (acm.Format.SamplesPerSec() == 8192) {
        acm.Format.SetSamplesPerSec(8000);
        acm.Format.SetAvgBytesPerSec(8000 * acm.Format.BlockAlign());
    }
    if ((rc = acm.Convert(FormatOfCode(CodeMp3Low))) != 0)
        return rc;
    return acm.SaveWav(targetFile);
}
