#include "host/imaging/exact_palette.h"

#include <unordered_map>

int ExactPalette(const unsigned char* pixels, size_t count, int channels, std::vector<uint32_t>* colours,
                 std::vector<unsigned char>* indices, int* transparentIndex)
{
    std::unordered_map<uint32_t, unsigned char> entries;
    colours->clear();
    indices->assign(count, 0);
    int transparent = -1;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* pixel = pixels + i * size_t(channels);
        const unsigned alpha = channels == 4 ? pixel[3] : 255;
        if (alpha != 0 && alpha != 255)
            return 0;
        const uint32_t colour =
            alpha == 0 ? 0 : 0xFF000000u | uint32_t(pixel[2]) << 16 | uint32_t(pixel[1]) << 8 | pixel[0];
        const auto found = entries.find(colour);
        if (found != entries.end()) {
            (*indices)[i] = found->second;
            continue;
        }
        if (colours->size() == 256)
            return 0;
        const unsigned char index = static_cast<unsigned char>(colours->size());
        if (alpha == 0)
            transparent = index;
        entries.emplace(colour, index);
        colours->push_back(colour);
        (*indices)[i] = index;
    }
    *transparentIndex = transparent;
    return 1;
}
