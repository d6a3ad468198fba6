#include "pack/TJPegThreadMan.h"

#include "pack/AcmCodecs.h"
#include "pack/JpegHeaderForm.h"
#include "pack/JpegPicture.h"
#include "pack/JpegReference.h"
#include "pack/TVXAcm.h"

#include <QtEndian>
#include <cstring>
#include <jpeglib.h>

namespace {

void append32(QByteArray& out, qint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

qint32 read32(const quint8* p)
{
    return qFromLittleEndian<qint32>(p);
}

} // namespace

TJPegThreadMan::TJPegThreadMan(int bitsPerPixel)
    : BitsPerPixel(bitsPerPixel == 8 ? 8 : 24)
{
}

TJPegThreadMan::SessionSlot::SessionSlot() = default;
TJPegThreadMan::SessionSlot::SessionSlot(const SessionSlot&)
{
}
TJPegThreadMan::SessionSlot& TJPegThreadMan::SessionSlot::operator=(const SessionSlot&)
{
    return *this;
}
TJPegThreadMan::SessionSlot::~SessionSlot() = default;

AcmCodecs::Session& TJPegThreadMan::CodecSession()
{
    if (!session_.session)
        session_.session = std::make_unique<AcmCodecs::Session>();
    return *session_.session;
}

// Cuts total bytes into pictures whose areas add up to exactly total. With 10001 bytes and a size
// of 100 x 50, the first picture takes 5000 bytes, the next keeps the width of 100 and takes 5000,
// and the last byte becomes a 1 x 1 picture.
std::vector<QSize> TJPegThreadMan::CutPictures(qint64 total, qint32 width, qint32 height)
{
    std::vector<QSize> pictures;
    qint64 rem = total;
    qint32 prevWidth = 0;
    bool first = true;
    while (rem > 0) {
        qint64 w = 0;
        qint64 h = 0;
        if (first && width > 0 && height > 0 && qint64(width) * height <= rem) {
            w = width;
            h = height;
        } else if (rem < 4002) {
            w = rem / 2;
            h = 2;
        } else {
            w = prevWidth > 0 ? prevWidth : (width > 0 ? width : 2000);
            h = rem / w;
        }
        first = false;
        // libjpeg refuses larger sides; bytes cut off here stay in rem and go into a further
        // picture.
        w = qMin<qint64>(w, JPEG_MAX_DIMENSION);
        h = qMin<qint64>(h, JPEG_MAX_DIMENSION);
        if (w <= 0 || h <= 0) {
            // The rule places no byte here (one odd byte left, or a block narrower than a row): a one-pixel-high
            // picture of what is left carries it.
            w = qMin<qint64>(rem, JPEG_MAX_DIMENSION);
            h = 1;
        }
        pictures.emplace_back(int(w), int(h));
        prevWidth = qint32(w);
        rem -= w * h;
    }
    return pictures;
}

const quint8* TJPegThreadMan::Encode(const TArray1D& source, int quality, int acmCode)
{
    return Encode(source.Data(), source.Count(), quality, acmCode);
}

const quint8* TJPegThreadMan::Encode(const quint8* samples, qint32 count, int quality, int acmCode)
{
    output_.clear();
    codingFailed_ = false;
    LastError.clear();
    SourceBytes = qMax(0, count);
    bool ok = true;
    if (quality == QualityRaw)
        EncodeRaw(samples, SourceBytes);
    else if (quality == QualityAcm)
        ok = EncodeAcm(samples, SourceBytes, acmCode);
    else
        ok = EncodeImages(samples, SourceBytes, quality);
    if (!ok) {
        codingFailed_ = true;
        EncodeRaw(samples, SourceBytes);
    }
    return Output();
}

void TJPegThreadMan::EncodeRaw(const quint8* samples, qint32 count)
{
    output_.clear();
    output_.reserve(8 + count);
    output_.append("SPk1", 4);
    append32(output_, count);
    output_.append(reinterpret_cast<const char*>(samples), count);
}

bool TJPegThreadMan::EncodeAcm(const quint8* samples, qint32 count, int acmCode)
{
    TVXAcm acm;
    acm.SetPcmData(const_cast<quint8*>(samples), count);
    acm.Session = &CodecSession();
    const int rc = acm.Convert(TVXAcm::FormatOfCode(acmCode));
    if (rc != 0) {
        LastError = QStringLiteral("format %1: %2 (%3)").arg(acmCode).arg(acm.LastError).arg(rc);
        return false;
    }
    output_.append("SPk2", 4);
    append32(output_, count);
    output_.append(acm.Format.ToBytes());
    output_.append(reinterpret_cast<const char*>(acm.Data->Data()), acm.Data->Count());
    return true;
}

bool TJPegThreadMan::EncodeImages(const quint8* samples, qint32 count, int quality)
{
    output_.append("SPk0", 4);
    append32(output_, count);
    qint64 at = 0;
    QByteArray jpeg;
    for (const QSize& picture : CutPictures(count, ImageWidth, ImageHeight)) {
        jpeg.clear();
        if (!JpegPicture::Compress(samples + at, picture.width(), picture.height(), quality, jpeg, &LastError))
            return false;
        at += qint64(picture.width()) * picture.height();
        const qint32 L = qint32(jpeg.size());
        if (L <= JpegReferenceSize) {
            LastError = QStringLiteral("JPEG stream shorter than its headers");
            return false;
        }
        const auto* j = reinterpret_cast<const quint8*>(jpeg.constData());
        QByteArray form = JpegHeaderForm::Encode(j);
        if (form.size() >= JpegReferenceSize) // no gain: the header is stored as it is
            form = jpeg.left(JpegReferenceSize);
        const qint32 H = qint32(form.size());
        append32(output_, L);
        append32(output_, H);
        output_.append(form);
        output_.append(jpeg.constData() + JpegReferenceSize, L - JpegReferenceSize);
        // The chunk keeps the stream's length; the bytes the form saved are filled with the stream's tail.
        output_.append(jpeg.constData() + L - (JpegReferenceSize - H), JpegReferenceSize - H);
    }
    return true;
}

bool TJPegThreadMan::Decode(const TArray1D& source)
{
    return Decode(source.Data(), source.Count());
}

bool TJPegThreadMan::Decode(const quint8* c, qint64 size)
{
    decoded_.resize(0); // keeps its room for the next block of the recording
    LastError.clear();
    if (!c || size < 8) {
        LastError = QStringLiteral("container shorter than its header");
        return false;
    }
    const qint32 n = read32(c + 4);
    if (n < 0 || n > MaxBlockBytes) {
        LastError = QStringLiteral("container declares %1 sample bytes").arg(n);
        return false;
    }
    bool ok;
    if (std::memcmp(c, "SPk1", 4) == 0) {
        ok = size - 8 == n;
        if (ok) {
            decoded_.resize(n);
            std::memcpy(decoded_.data(), c + 8, size_t(n));
        } else {
            LastError = QStringLiteral("raw block holds %1 bytes, declares %2").arg(size - 8).arg(n);
        }
    } else if (std::memcmp(c, "SPk2", 4) == 0) {
        ok = DecodeAcm(c, size, n);
    } else {
        ok = DecodeImages(c, size, n);
    }
    if (!ok)
        decoded_.clear();
    return ok;
}

bool TJPegThreadMan::DecodeAcm(const quint8* c, qint64 size, qint32 n)
{
    TVXAcm acm;
    if (size - 8 > std::numeric_limits<qint32>::max()
        || !acm.SetCodedData(const_cast<quint8*>(c + 8), qint32(size - 8))) {
        LastError = QStringLiteral("damaged format record");
        return false;
    }
    // Room for the padding and the codec's own blocks around the samples, never more.
    acm.DecodeLimit = qint64(TVXAcm::PaddedLength(n)) + 65536;
    acm.Session = &CodecSession();
    TWaveFormat pcm = TVXAcm::FormatOfCode(TVXAcm::CodePcm);
    const int rc = acm.Convert(pcm);
    if (rc != 0) {
        LastError = QStringLiteral("coded block: %1 (%2)").arg(acm.LastError).arg(rc);
        return false;
    }
    // GSM 6.10 codes whole blocks of 320 samples: the decoded tail past the block's samples is dropped.
    if (acm.Data->Count() < n) {
        LastError = QStringLiteral("coded block decodes to %1 of %2 bytes").arg(acm.Data->Count()).arg(n);
        return false;
    }
    decoded_.resize(n);
    std::memcpy(decoded_.data(), acm.Data->Data(), size_t(n));
    return true;
}

bool TJPegThreadMan::DecodeImages(const quint8* c, qint64 size, qint32 n)
{
    if (std::memcmp(c, "SPk0", 4) != 0) {
        LastError = QStringLiteral("unknown container");
        return false;
    }
    decoded_.reserve(n);
    qint64 pos = 8;
    QByteArray jpeg;
    while (pos < size) {
        if (size - pos < 8) {
            LastError = QStringLiteral("chunk header cut off");
            return false;
        }
        const qint32 L = read32(c + pos);
        const qint32 H = read32(c + pos + 4);
        const qint64 s = pos + 8;
        if (L < JpegReferenceSize || H < 0 || H > JpegReferenceSize || s + L > size) {
            LastError = QStringLiteral("chunk at %1 out of bounds").arg(pos);
            return false;
        }
        jpeg.clear();
        if (H == JpegReferenceSize) {
            jpeg.append(reinterpret_cast<const char*>(c + s), L);
        } else {
            const auto header = JpegHeaderForm::Decode(c + s, H);
            if (!header) {
                LastError = QStringLiteral("chunk at %1: header form does not expand to 624 bytes").arg(pos);
                return false;
            }
            jpeg.append(*header);
            jpeg.append(reinterpret_cast<const char*>(c + s + H), L - JpegReferenceSize);
        }
        if (!JpegPicture::Decompress(reinterpret_cast<const quint8*>(jpeg.constData()), jpeg.size(),
                                     qint64(n) - decoded_.size(), decoded_, &LastError)) {
            LastError = QStringLiteral("chunk at %1: %2").arg(pos).arg(LastError);
            return false;
        }
        pos = s + L;
    }
    if (decoded_.size() != n) {
        LastError = QStringLiteral("pictures hold %1 of %2 bytes").arg(decoded_.size()).arg(n);
        return false;
    }
    return true;
}
