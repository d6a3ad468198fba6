#include "pack/JpegPicture.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <vector>

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool warned;
    char message[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void onMessage(j_common_ptr cinfo, int level)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (level < 0 && !err->warned) { // a warning: the stream is damaged
        err->warned = true;
        (*cinfo->err->format_message)(cinfo, err->message);
    }
}

void setupErrors(ErrorManager& err)
{
    jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.emit_message = onMessage;
    err.warned = false;
    err.message[0] = 0;
}

bool fail(QString* error, const char* text)
{
    if (error)
        *error = QString::fromUtf8(text);
    return false;
}

// Kept apart from the C++ objects of the callers so that a long jump leaves nothing half-built behind.
bool compressRaw(const quint8* samples, int width, int height, int quality, unsigned char** outBuf,
                 unsigned long* outSize, quint8* row, ErrorManager& err)
{
    jpeg_compress_struct cinfo;
    cinfo.err = &err.pub;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, outBuf, outSize);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    JSAMPROW rows[1] = {row};
    while (cinfo.next_scanline < cinfo.image_height) {
        const quint8* s = samples + size_t(cinfo.next_scanline) * size_t(width);
        for (size_t x = 0; x < size_t(width); ++x)
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = s[x];
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// Returns 0 on success, 1 on a libjpeg error or warning, 2 for a stream of a kind we do not read.
// The pixels are appended to out (which keeps its earlier bytes); on failure out may hold a partial picture.
int decompressRaw(const quint8* jpeg, unsigned long size, qint64 maxPixels, QByteArray& outBytes,
                  std::vector<quint8>& row, ErrorManager& err)
{
    jpeg_decompress_struct cinfo;
    cinfo.err = &err.pub;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return 1;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg, size);
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || err.warned) {
        jpeg_destroy_decompress(&cinfo);
        return 1;
    }
    const qint64 count = qint64(cinfo.image_width) * cinfo.image_height;
    if (cinfo.progressive_mode || cinfo.arith_code || (cinfo.num_components != 3 && cinfo.num_components != 1)
        || count <= 0 || count > maxPixels) {
        jpeg_destroy_decompress(&cinfo);
        return 2;
    }
    // Our pictures are grey: the three colour bytes of a pixel are equal, so the chroma planes are flat, all their
    // coefficients are zero and the first colour byte equals the luma. The luma alone is decoded then, straight
    // into the target (the chroma is still read, but neither transformed nor converted). A three-component stream
    // in another colour space goes the long way, through the red byte of each pixel.
    const bool lumaIsRed = cinfo.num_components == 1 || cinfo.jpeg_color_space == JCS_YCbCr;
    cinfo.out_color_space = lumaIsRed ? JCS_GRAYSCALE : JCS_RGB;
    const qsizetype base = outBytes.size();
    outBytes.resize(base + qsizetype(count));
    quint8* out = reinterpret_cast<quint8*>(outBytes.data()) + base;
    jpeg_start_decompress(&cinfo);
    const size_t width = cinfo.output_width;
    if (cinfo.output_components == 1) {
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW rows[1] = {out + size_t(cinfo.output_scanline) * width};
            if (jpeg_read_scanlines(&cinfo, rows, 1) != 1)
                break;
        }
    } else {
        // A batch of rows at a time, the first byte of each pixel kept.
        constexpr int Batch = 16;
        row.resize(width * 3 * Batch);
        JSAMPROW rows[Batch];
        for (int i = 0; i < Batch; ++i)
            rows[i] = row.data() + size_t(i) * width * 3;
        while (cinfo.output_scanline < cinfo.output_height) {
            quint8* dst = out + size_t(cinfo.output_scanline) * width;
            const JDIMENSION got = jpeg_read_scanlines(&cinfo, rows, Batch);
            if (got == 0)
                break;
            const quint8* src = row.data();
            for (size_t i = 0, end = size_t(got) * width; i < end; ++i)
                dst[i] = src[3 * i];
        }
    }
    const bool complete = cinfo.output_scanline == cinfo.output_height;
    if (complete)
        jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return complete && !err.warned ? 0 : 1;
}

} // namespace

namespace JpegPicture {

bool Compress(const quint8* samples, int width, int height, int quality, QByteArray& out, QString* error)
{
    if (width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
        return fail(error, "picture size out of range");
    ErrorManager err;
    setupErrors(err);
    std::vector<quint8> row(size_t(width) * 3);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    const bool ok = compressRaw(samples, width, height, qBound(0, quality, 100), &buf, &size, row.data(), err);
    if (ok)
        out.append(reinterpret_cast<const char*>(buf), qsizetype(size));
    std::free(buf);
    return ok || fail(error, err.message);
}

bool Decompress(const quint8* jpeg, qint64 size, qint64 maxPixels, QByteArray& out, QString* error)
{
    if (size <= 0 || maxPixels <= 0)
        return fail(error, "no picture");
    ErrorManager err;
    setupErrors(err);
    std::vector<quint8> row;
    const qsizetype base = out.size();
    const int rc = decompressRaw(jpeg, static_cast<unsigned long>(size), maxPixels, out, row, err);
    if (rc != 0)
        out.truncate(base);
    if (rc == 2)
        return fail(error, "not a baseline picture of one or three components within the block's size");
    if (rc != 0)
        return fail(error, err.message[0] ? err.message : "damaged picture");
    return true;
}

} // namespace JpegPicture
