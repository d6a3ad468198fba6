#pragma once
// The bare codecs the benchmarks measure our packer and unpacker against, on blocks in memory: libsndfile MS ADPCM
// and GSM 6.10 (through its virtual I/O), LAME and mpg123 for MPEG Layer-3, libjpeg-turbo for the pictures of the
// image method. Header only: each benchmark is one program.

#include <algorithm>
#include <cstdio> // before jpeglib.h, which needs FILE
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <lame/lame.h>
#include <mpg123.h>
#include <sndfile.h>
#include <vector>

namespace {

struct Mem {
    std::vector<char> b;
    sf_count_t pos = 0;
};
sf_count_t mLen(void* u)
{
    return sf_count_t(static_cast<Mem*>(u)->b.size());
}
sf_count_t mSeek(sf_count_t o, int w, void* u)
{
    auto* m = static_cast<Mem*>(u);
    m->pos = (w == SEEK_CUR ? m->pos : w == SEEK_END ? sf_count_t(m->b.size()) : 0) + o;
    return m->pos;
}
sf_count_t mRead(void* p, sf_count_t n, void* u)
{
    auto* m = static_cast<Mem*>(u);
    n = std::max<sf_count_t>(0, std::min<sf_count_t>(n, sf_count_t(m->b.size()) - m->pos));
    std::memcpy(p, m->b.data() + m->pos, size_t(n));
    m->pos += n;
    return n;
}
sf_count_t mWrite(const void* p, sf_count_t n, void* u)
{
    auto* m = static_cast<Mem*>(u);
    if (m->pos + n > sf_count_t(m->b.size()))
        m->b.resize(size_t(m->pos + n));
    std::memcpy(m->b.data() + m->pos, p, size_t(n));
    m->pos += n;
    return n;
}
sf_count_t mTell(void* u)
{
    return static_cast<Mem*>(u)->pos;
}
SF_VIRTUAL_IO memIo{mLen, mSeek, mRead, mWrite, mTell};

Mem sndfileEncode(int format, const std::vector<short>& s)
{
    Mem m;
    SF_INFO info{8000, 1, 1, SF_FORMAT_WAV | format, 0, 0};
    SNDFILE* f = sf_open_virtual(&memIo, SFM_WRITE, &info, &m);
    sf_writef_short(f, s.data(), sf_count_t(s.size()));
    sf_close(f);
    return m;
}

void sndfileDecode(Mem m, std::vector<short>& out)
{
    m.pos = 0;
    SF_INFO info{};
    SNDFILE* f = sf_open_virtual(&memIo, SFM_READ, &info, &m);
    out.resize(size_t(info.frames));
    sf_readf_short(f, out.data(), info.frames);
    sf_close(f);
}

std::vector<unsigned char> lameEncode(int kbps, const std::vector<short>& s)
{
    lame_global_flags* g = lame_init();
    lame_set_in_samplerate(g, 8000);
    lame_set_out_samplerate(g, 8000);
    lame_set_num_channels(g, 1);
    lame_set_mode(g, MONO);
    lame_set_VBR(g, vbr_off);
    lame_set_brate(g, kbps);
    lame_set_bWriteVbrTag(g, 0);
    lame_set_quality(g, 7);
    lame_init_params(g);
    std::vector<unsigned char> out(s.size() * 2 + 7200);
    int n = lame_encode_buffer(g, s.data(), s.data(), int(s.size()), out.data(), int(out.size()));
    n += lame_encode_flush(g, out.data() + n, int(out.size()) - n);
    lame_close(g);
    out.resize(size_t(n));
    return out;
}

// One decoder for the whole run, opened anew on each block: what a decoding loop that knows its blocks are
// streams of their own does, without setting the library up per block.
void mpg123Decode(const std::vector<unsigned char>& in, std::vector<short>& out)
{
    static mpg123_handle* const h = [] {
        mpg123_handle* m = mpg123_new(nullptr, nullptr);
        mpg123_param(m, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        mpg123_format_none(m);
        mpg123_format(m, 8000, MPG123_MONO, MPG123_ENC_SIGNED_16);
        return m;
    }();
    mpg123_open_feed(h);
    out.clear();
    std::vector<short> buf(4608);
    size_t got = 0;
    int rc = mpg123_decode(h, in.data(), in.size(), buf.data(), buf.size() * 2, &got);
    for (;;) {
        out.insert(out.end(), buf.begin(), buf.begin() + long(got / 2));
        if (rc == MPG123_ERR || rc == MPG123_NEED_MORE)
            break;
        rc = mpg123_decode(h, nullptr, 0, buf.data(), buf.size() * 2, &got);
    }
    mpg123_close(h);
}

std::vector<unsigned char> jpegEncode(const std::vector<unsigned char>& rgb, int w, int h, int quality)
{
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buf, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(rgb.data()) + size_t(c.next_scanline) * size_t(w) * 3;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<unsigned char> out(buf, buf + size);
    free(buf);
    return out;
}

// The pictures are grey (the packer stores each sample in all three colours): their luminance is the samples,
// so the decoder is asked for it alone, as the unpacker does, and spends nothing on colour conversion.
void jpegDecode(const std::vector<unsigned char>& in, std::vector<unsigned char>& grey)
{
    jpeg_decompress_struct d;
    jpeg_error_mgr e;
    d.err = jpeg_std_error(&e);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, in.data(), in.size());
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&d);
    grey.resize(size_t(d.output_width) * d.output_height);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = grey.data() + size_t(d.output_scanline) * d.output_width;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
}

} // namespace
