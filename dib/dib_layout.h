#pragma once
// The byte layout shared by the bitmap's creation and its row access: the
// header's little-endian fields and the row stride, in 64 bits so that no
// width or bit count can overflow them.
#include <cstdint>

constexpr int dibHeaderSize = 40;

inline long long DibStride(long long bitCount, long long width)
{
    return (bitCount * width + 31) / 32 * 4;
}

inline uint32_t ReadLe32(const unsigned char* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

inline uint16_t ReadLe16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

inline void WriteLe32(unsigned char* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(value >> (8 * i));
}

inline void WriteLe16(unsigned char* p, uint16_t value)
{
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
}
