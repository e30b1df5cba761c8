#pragma once
// A palette that holds every colour of a picture exactly, for a GIF output:
// a filtered GIF frame has no more colours than the frame it came from.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

// Made from a picture's pixels in order, strip by strip, of blue-green-red
// (-alpha) pixels: the colours (0xAARRGGBB) in the order they first appear.
// Transparent pixels (alpha 0) share one entry, 0x00000000.
class ExactPaletteBuilder {
public:
    // 0 once more than 256 entries are needed or an alpha is neither 0 nor
    // 255; the palette is then of no use.
    int Add(const unsigned char* pixels, size_t count, int channels);
    // Each pixel's entry; every colour of them was added.
    void Indices(const unsigned char* pixels, size_t count, int channels, unsigned char* indices) const;
    const std::vector<uint32_t>& Colours() const { return colours; }
    int TransparentIndex() const { return transparent; }  // -1 when there is none

private:
    std::unordered_map<uint32_t, unsigned char> entries;
    std::vector<uint32_t> colours;
    int transparent = -1;
    int failed = 0;
};

// The palette's colours and each pixel's entry, row by row, and the
// transparent entry in *transparentIndex (-1 when there is none). 0 when more
// than 256 entries are needed or an alpha is neither 0 nor 255; then
// *transparentIndex is left as it was.
int ExactPalette(const unsigned char* pixels, size_t count, int channels, std::vector<uint32_t>* colours,
                 std::vector<unsigned char>* indices, int* transparentIndex);
