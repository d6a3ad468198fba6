#pragma once
// The 624-byte reference header shared by the coder and the decoder of "SPk0" chunks: the headers of a baseline
// three-component JPEG stream of a 4000 x 10 picture at quality 30 with the standard tables, then byte 0x64.
// Built from the standard tables, not captured from a coder.

#include <array>
#include <cstdint>

constexpr int JpegReferenceSize = 624;

const std::array<std::uint8_t, JpegReferenceSize>& JpegReferenceHeader();
