/*
 * Stores a JPEG header as its byte-wise difference to the reference header, then run-length codes
 * it. A header close to the reference gives long runs of zeros, which shrink to a few bytes.
 * Decoding expands the runs first and then adds the reference back. Both directions must switch
 * takeAsIs at the same points, or counts and data bytes get mixed up.
 */
#include "pack/JpegHeaderForm.h"

#include "pack/JpegReference.h"

namespace JpegHeaderForm {

QByteArray RunLengthEncode(const quint8* in, qint64 count)
{
    QByteArray out;
    out.reserve(qsizetype(count));
    qint64 pos = 0;
    bool takeAsIs = true; // at the start and after a count
    quint8 last = 0;
    while (pos < count) {
        if (takeAsIs || in[pos] != last) {
            last = in[pos++];
            out.append(char(last));
            takeAsIs = false;
            continue;
        }
        qint64 run = 0;
        // Counts the repeats after the first byte, capped to fit one byte. 300 equal bytes b
        // become b b 255 (256 bytes), then b b 43 (the other 44).
        while (pos + run < count && in[pos + run] == last && run < 255)
            ++run;
        out.append(char(last));
        out.append(char(run));
        pos += run;
        takeAsIs = true;
    }
    return out;
}

std::optional<QByteArray> RunLengthDecode(const quint8* form, qint64 length, qint64 limit)
{
    QByteArray out;
    out.reserve(qsizetype(limit));
    qint64 pos = 0;
    bool takeAsIs = true;
    quint8 last = 0;
    while (pos < length) {
        const quint8 b = form[pos++];
        if (takeAsIs || b != last) {
            if (out.size() >= limit)
                return std::nullopt;
            out.append(char(b));
            last = b;
            takeAsIs = false;
            continue;
        }
        if (pos >= length)
            return std::nullopt; // a run without its count
        const quint8 k = form[pos++];
        // Checked before appending, so the output never exceeds limit; a count of 0 is accepted
        // and adds nothing.
        if (out.size() + k > limit)
            return std::nullopt;
        out.append(qsizetype(k), char(last));
        takeAsIs = true;
    }
    return out;
}

QByteArray Encode(const quint8* jpeg)
{
    const auto& ref = JpegReferenceHeader();
    quint8 diff[JpegReferenceSize];
    diff[0] = jpeg[0];
    // Differences wrap modulo 256: 0x10 less 0x20 is stored as 0xF0, and adding 0x20 in Decode
    // gives 0x10 again.
    for (int i = 1; i < JpegReferenceSize; ++i)
        diff[i] = quint8(jpeg[i] - ref[size_t(i)]);
    return RunLengthEncode(diff, JpegReferenceSize);
}

std::optional<QByteArray> Decode(const quint8* form, qint64 length)
{
    auto bytes = RunLengthDecode(form, length, JpegReferenceSize);
    if (!bytes || bytes->size() != JpegReferenceSize)
        return std::nullopt;
    const auto& ref = JpegReferenceHeader();
    for (int i = 1; i < JpegReferenceSize; ++i)
        (*bytes)[i] = char(quint8((*bytes)[i]) + ref[size_t(i)]);
    return bytes;
}

} // namespace JpegHeaderForm
