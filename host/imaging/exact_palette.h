#pragma once
// A palette that holds every colour of a picture exactly, for a GIF output:
// a filtered GIF frame has no more colours than the frame it came from.
#include <cstddef>
#include <cstdint>
#include <vector>

// The palette's colours (0xAARRGGBB) and each pixel's entry, row by row, of
// blue-green-red(-alpha) pixels. Transparent pixels (alpha 0) share one entry,
// 0x00000000, named in *transparentIndex (-1 when there is none). 0 when more
// than 256 entries are needed or an alpha is neither 0 nor 255; then
// *transparentIndex is left as it was.
int ExactPalette(const unsigned char* pixels, size_t count, int channels, std::vector<uint32_t>* colours,
                 std::vector<unsigned char>* indices, int* transparentIndex);
