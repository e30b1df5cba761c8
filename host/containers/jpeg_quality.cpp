/*
 * Scales the JPEG standard's two example tables to a quality and finds, by trying all hundred
 * qualities, the one whose tables differ least from a file's. EstimateQuality adds up Distance for
 * one or two tables, and Distance builds its table to compare with through ScaledQuantTable, so
 * the estimate follows the same scaling and limits. Nothing is kept between calls.
 */
#include "host/containers/jpeg_quality.h"

#include <cstdlib>

const uint8_t jpegZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

namespace {

// The standard's examples (its tables K.1 and K.2), row by row.
const uint8_t luminanceTable[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};
const uint8_t chrominanceTable[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

long Distance(const QuantTable& table, int quality, int chroma)
{
    uint16_t scaled[64];
    ScaledQuantTable(quality, chroma, table.precision == 16 ? 32767 : 255, scaled);
    long distance = 0;
    for (int i = 0; i < 64; ++i)
        distance += std::labs(long(table.entries[i]) - long(scaled[i]));
    return distance;
}

}  // namespace

void ScaledQuantTable(int quality, int chroma, int largest, uint16_t table[64])
{
    // A quality of 0 would divide by zero. In whole numbers, quality 30 gives 166 percent, so the
    // luminance entry 16 becomes (16 * 166 + 50) / 100 = 27.
    const long scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    const uint8_t* base = chroma ? chrominanceTable : luminanceTable;
    for (int i = 0; i < 64; ++i) {
        const long entry = (base[i] * scale + 50) / 100;
        // At quality 100 the scale is 0 and each entry comes out 0; it is raised to 1 because a
        // quantizer divides by it.
        table[i] = uint16_t(entry < 1 ? 1 : entry > largest ? largest : entry);
    }
}

int EstimateQuality(const QuantTable& luminance, const QuantTable* chrominance, int* exact)
{
    int best = 0;
    long nearest = 0;
    for (int quality = 100; quality >= 1; --quality) {
        const long distance =
            Distance(luminance, quality, 0) + (chrominance != nullptr ? Distance(*chrominance, quality, 1) : 0);
        // Counting down with a strict comparison leaves a tie with the higher quality.
        if (best == 0 || distance < nearest) {
            best = quality;
            nearest = distance;
        }
    }
    *exact = nearest == 0;
    return best;
}
