#pragma once
// One picture of samples through libjpeg-turbo: a baseline three-component stream with the standard tables whose
// pixels carry the sample in all three colour bytes, and back (the first colour byte of each pixel).

#include <QByteArray>
#include <QString>

namespace JpegPicture {

// Appends the JPEG stream of a width x height picture of the samples to out. False (with a reason) on failure.
bool Compress(const quint8* samples, int width, int height, int quality, QByteArray& out, QString* error);

// Appends one byte per pixel (rows top to bottom, pixels left to right) of the JPEG stream to out. Fails when the
// stream is damaged, is not a baseline Huffman stream of one or three components, or has more than maxPixels.
bool Decompress(const quint8* jpeg, qint64 size, qint64 maxPixels, QByteArray& out, QString* error);

} // namespace JpegPicture
