#pragma once
// The benchmarks' picture: 4096 x 4096 pixels (blue, green, red) of colours
// drawn uniformly from all 2^24, the same on every run. Neighbours share
// nothing, so no branch predictor and no table cache is helped by the data.
#include <cstddef>
#include <cstdint>

const int benchSide = 4096;
const size_t benchPixels = size_t(benchSide) * benchSide;
const size_t benchBytes = 3 * benchPixels;

inline void FillBenchImage(unsigned char* image)
{
    uint64_t state = 0x5eed5eed5eedULL;
    for (size_t i = 0; i < benchBytes; i += 3) {
        // splitmix64
        uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        z ^= z >> 31;
        image[i] = uint8_t(z);
        image[i + 1] = uint8_t(z >> 8);
        image[i + 2] = uint8_t(z >> 16);
    }
}

// The settings each mode is measured with: the dialog's ranges.
struct BenchMode {
    int32_t mode, hue, saturation;
};
const BenchMode benchModes[] = {{0, 0, 100}, {1, 0, 100}, {2, 0, 100}, {3, 200, 100}, {4, 200, 100}};
