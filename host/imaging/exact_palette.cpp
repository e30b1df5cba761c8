/*
 * Gathers the distinct colours of a picture into at most 256 entries, then turns pixels into entry
 * numbers. Add must see the pixels first and can be called strip after strip, because the map and
 * the colour list persist between calls; Indices only looks up what Add stored. ExactPalette runs
 * both passes over a picture held whole.
 */
#include "host/imaging/exact_palette.h"

namespace {

// The pixel's colour as a palette entry, or 0 when its alpha is partial.
int EntryColour(const unsigned char* pixel, int channels, uint32_t* colour)
{
    // A transparent pixel becomes 0 whatever its blue, green and red hold, while opaque black is
    // 0xFF000000, so the two never share an entry.
    const unsigned alpha = channels == 4 ? pixel[3] : 255;
    if (alpha != 0 && alpha != 255)
        return 0;
    *colour = alpha == 0 ? 0 : 0xFF000000u | uint32_t(pixel[2]) << 16 | uint32_t(pixel[1]) << 8 | pixel[0];
    return 1;
}

}  // namespace

int ExactPaletteBuilder::Add(const unsigned char* pixels, size_t count, int channels)
{
    for (size_t i = 0; i < count && !failed; ++i) {
        uint32_t colour = 0;
        if (!EntryColour(pixels + i * size_t(channels), channels, &colour)) {
            failed = 1;
        } else if (entries.find(colour) == entries.end()) {
            // Tested before the insert: the 256th distinct colour still gets index 255, the
            // largest an unsigned char holds, and the 257th fails the palette for good.
            if (colours.size() == 256) {
                failed = 1;
                break;
            }
            const unsigned char index = static_cast<unsigned char>(colours.size());
            if ((colour >> 24) == 0)
                transparent = index;
            entries.emplace(colour, index);
            colours.push_back(colour);
        }
    }
    return !failed;
}

void ExactPaletteBuilder::Indices(const unsigned char* pixels, size_t count, int channels,
                                  unsigned char* indices) const
{
    for (size_t i = 0; i < count; ++i) {
        uint32_t colour = 0;
        EntryColour(pixels + i * size_t(channels), channels, &colour);
        const auto found = entries.find(colour);
        indices[i] = found != entries.end() ? found->second : 0;
    }
}

int ExactPalette(const unsigned char* pixels, size_t count, int channels, std::vector<uint32_t>* colours,
                 std::vector<unsigned char>* indices, int* transparentIndex)
{
    ExactPaletteBuilder palette;
    colours->clear();
    indices->assign(count, 0);
    if (!palette.Add(pixels, count, channels))
        return 0;
    palette.Indices(pixels, count, channels, indices->data());
    *colours = palette.Colours();
    *transparentIndex = palette.TransparentIndex();
    return 1;
}
