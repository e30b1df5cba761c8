#include <immintrin.h>

#include <cstddef>

#include "colour/row_kernels.h"
#include "colour/shuffle_masks.h"

// Compiled for AVX2 function by function, so that the module as a whole still
// runs on any processor with SSE2; these run only where the processor has it.
#define ZQ_AVX2 __attribute__((target("avx2")))

namespace {

constexpr ShuffleMask planeMasks[3][3] = {
    {PlaneMask(0, 0), PlaneMask(0, 1), PlaneMask(0, 2)},
    {PlaneMask(1, 0), PlaneMask(1, 1), PlaneMask(1, 2)},
    {PlaneMask(2, 0), PlaneMask(2, 1), PlaneMask(2, 2)},
};
constexpr ShuffleMask spreadMasks[3] = {SpreadMask(0), SpreadMask(1), SpreadMask(2)};

// The same mask in both 128-bit lanes: byte shuffles do not cross lanes.
ZQ_AVX2 inline __m256i Mask(const ShuffleMask& mask)
{
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(mask.bytes)));
}

ZQ_AVX2 inline __m256i LoadLanes(const unsigned char* low, const unsigned char* high)
{
    const __m256i lowLane =
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low)));
    return _mm256_inserti128_si256(lowLane, _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)),
                                   1);
}

ZQ_AVX2 inline void StoreLanes(unsigned char* low, unsigned char* high, __m256i value)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(low), _mm256_castsi256_si128(value));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(high), _mm256_extracti128_si256(value, 1));
}

ZQ_AVX2 inline __m256i Plane(__m256i a, __m256i b, __m256i c, int channel)
{
    return _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(a, Mask(planeMasks[channel][0])),
                                           _mm256_shuffle_epi8(b, Mask(planeMasks[channel][1]))),
                           _mm256_shuffle_epi8(c, Mask(planeMasks[channel][2])));
}

// 32 pixels (96 bytes): the low lanes hold pixels 0 to 15, the high lanes 16 to
// 31. The block is loaded whole before any of it is stored (rows are converted
// in place).
ZQ_AVX2 inline void LoadPlanes(const unsigned char* p, __m256i* blue, __m256i* green, __m256i* red)
{
    const __m256i a = LoadLanes(p, p + 48);
    const __m256i b = LoadLanes(p + 16, p + 64);
    const __m256i c = LoadLanes(p + 32, p + 80);
    *blue = Plane(a, b, c, 0);
    *green = Plane(a, b, c, 1);
    *red = Plane(a, b, c, 2);
}

ZQ_AVX2 inline void StoreGrey(unsigned char* p, __m256i grey)
{
    StoreLanes(p, p + 48, _mm256_shuffle_epi8(grey, Mask(spreadMasks[0])));
    StoreLanes(p + 16, p + 64, _mm256_shuffle_epi8(grey, Mask(spreadMasks[1])));
    StoreLanes(p + 32, p + 80, _mm256_shuffle_epi8(grey, Mask(spreadMasks[2])));
}

ZQ_AVX2 inline __m256i WeightedGrey(__m256i blue, __m256i green, __m256i red, int greenWeight,
                                    int redWeight, int reciprocal)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i weights = _mm256_set1_epi16(static_cast<short>(redWeight << 8 | greenWeight));
    const __m256i factor = _mm256_set1_epi16(static_cast<short>(reciprocal));
    __m256i low = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(green, red), weights);
    __m256i high = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(green, red), weights);
    low = _mm256_mulhi_epu16(_mm256_add_epi16(low, _mm256_unpacklo_epi8(blue, zero)), factor);
    high = _mm256_mulhi_epu16(_mm256_add_epi16(high, _mm256_unpackhi_epi8(blue, zero)), factor);
    return _mm256_packus_epi16(low, high);
}

ZQ_AVX2 void Avx2Weighted(unsigned char* row, int width)
{
    unsigned char* p = row;
    unsigned char* const end = row + 3 * size_t(width);
    for (; end - p >= 96; p += 96) {
        __m256i blue, green, red;
        LoadPlanes(p, &blue, &green, &red);
        StoreGrey(p, WeightedGrey(blue, green, red, 5, 3, weightedReciprocal));
    }
    if (p != end)
        BaselineWeighted(p, static_cast<int>((end - p) / 3));
}

ZQ_AVX2 void Avx2RgbBalanced(unsigned char* row, int width)
{
    unsigned char* p = row;
    unsigned char* const end = row + 3 * size_t(width);
    for (; end - p >= 96; p += 96) {
        __m256i blue, green, red;
        LoadPlanes(p, &blue, &green, &red);
        StoreGrey(p, WeightedGrey(blue, green, red, 1, 1, balancedReciprocal));
    }
    if (p != end)
        BaselineRgbBalanced(p, static_cast<int>((end - p) / 3));
}

ZQ_AVX2 void Avx2Brightness(unsigned char* row, int width)
{
    unsigned char* p = row;
    unsigned char* const end = row + 3 * size_t(width);
    for (; end - p >= 96; p += 96) {
        __m256i blue, green, red;
        LoadPlanes(p, &blue, &green, &red);
        StoreGrey(p, _mm256_max_epu8(_mm256_max_epu8(blue, green), red));
    }
    if (p != end)
        BaselineBrightness(p, static_cast<int>((end - p) / 3));
}

// Tints: each pixel widened to a 32-bit lane (blue, green, red, 0), its table
// index computed there, and its entry gathered.
constexpr ShuffleMask widenMask = {{0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128}};
constexpr ShuffleMask narrowMask = {{0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -128, -128, -128, -128}};

// Pixels 0 to 3 from the low lane, 4 to 7 from the high one; reads 28 bytes.
ZQ_AVX2 inline __m256i LoadWidePixels(const unsigned char* p)
{
    return _mm256_shuffle_epi8(LoadLanes(p, p + 12), Mask(widenMask));
}

// Byte 0 of each lane meets blue, green and red; the other bytes are masked off.
ZQ_AVX2 inline __m256i ChannelMax(__m256i pixels)
{
    const __m256i max = _mm256_max_epu8(_mm256_max_epu8(pixels, _mm256_srli_epi32(pixels, 8)),
                                        _mm256_srli_epi32(pixels, 16));
    return _mm256_and_si256(max, _mm256_set1_epi32(0xff));
}

// Byte 0 of each lane meets blue, green and red; the other bytes are masked off.
ZQ_AVX2 inline __m256i ChannelMin(__m256i pixels)
{
    const __m256i min = _mm256_min_epu8(_mm256_min_epu8(pixels, _mm256_srli_epi32(pixels, 8)),
                                        _mm256_srli_epi32(pixels, 16));
    return _mm256_and_si256(min, _mm256_set1_epi32(0xff));
}

// Eight gathered entries back to 24 contiguous bytes, followed by 8 zero bytes.
ZQ_AVX2 inline __m256i NarrowPixels(__m256i entries)
{
    const __m256i packed = _mm256_shuffle_epi8(entries, Mask(narrowMask));
    return _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
}

template <bool byMin>
ZQ_AVX2 inline void TintRow(unsigned char* row, int width, const uint32_t* table)
{
    const int* const entries = reinterpret_cast<const int*>(table);
    unsigned char* p = row;
    unsigned char* const end = row + 3 * size_t(width);
    // 16 pixels a step; the loads read 4 bytes past the 48 of the step.
    for (; end - p >= 52; p += 48) {
        const __m256i first = LoadWidePixels(p);
        const __m256i second = LoadWidePixels(p + 24);
        __m256i firstIndex = ChannelMax(first), secondIndex = ChannelMax(second);
        if (byMin) {
            firstIndex = _mm256_or_si256(_mm256_slli_epi32(firstIndex, 8), ChannelMin(first));
            secondIndex = _mm256_or_si256(_mm256_slli_epi32(secondIndex, 8), ChannelMin(second));
        }
        const __m256i firstOut = NarrowPixels(_mm256_i32gather_epi32(entries, firstIndex, 4));
        const __m256i secondOut = NarrowPixels(_mm256_i32gather_epi32(entries, secondIndex, 4));
        // The first store's 8 trailing zero bytes are overwritten by the second;
        // the second writes exactly its 24 bytes.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), firstOut);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 24), _mm256_castsi256_si128(secondOut));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 40), _mm256_extracti128_si256(secondOut, 1));
    }
    if (p != end) {
        if (byMin)
            BaselineTintByMaxMin(p, static_cast<int>((end - p) / 3), table);
        else
            BaselineTintByMax(p, static_cast<int>((end - p) / 3), table);
    }
}

ZQ_AVX2 void Avx2TintByMaxMin(unsigned char* row, int width, const uint32_t* hueTable)
{
    TintRow<true>(row, width, hueTable);
}

ZQ_AVX2 void Avx2TintByMax(unsigned char* row, int width, const uint32_t* hueSaturationTable)
{
    TintRow<false>(row, width, hueSaturationTable);
}

}  // namespace

const RowKernels avx2Kernels = {Avx2Weighted, Avx2RgbBalanced, Avx2Brightness, Avx2TintByMaxMin,
                                Avx2TintByMax};
