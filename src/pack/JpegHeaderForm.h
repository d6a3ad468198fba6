#pragma once
// The stored form of the first 624 bytes of a JPEG stream in an "SPk0" chunk: the difference to the reference
// header (byte 0 kept), run-length coded. A run of m equal bytes (2..256) is the byte, the byte again and the
// count m - 1; the byte after a count is always taken as it is.

#include <QByteArray>
#include <optional>

namespace JpegHeaderForm {

// The form of the first 624 bytes of jpeg (which must hold at least 624 bytes).
QByteArray Encode(const quint8* jpeg);
// The 624 header bytes back from a form; nullopt when the form does not expand to exactly 624 bytes.
std::optional<QByteArray> Decode(const quint8* form, qint64 length);

// The run-length coding alone (exposed for tests).
QByteArray RunLengthEncode(const quint8* bytes, qint64 count);
// nullopt when the output would pass `limit` bytes or the form ends inside a run.
std::optional<QByteArray> RunLengthDecode(const quint8* form, qint64 length, qint64 limit);

} // namespace JpegHeaderForm
