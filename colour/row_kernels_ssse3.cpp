#include <immintrin.h>

#include <cstddef>

#include "colour/row_kernels.h"
#include "colour/shuffle_masks.h"

// Compiled for SSSE3 function by function, so that the module as a whole still
// runs on any processor with SSE2; these run only where the processor has it.
#define ZQ_SSSE3 __attribute__((target("ssse3")))

namespace {

constexpr ShuffleMask planeMasks[3][3] = {
    {PlaneMask(0, 0), PlaneMask(0, 1), PlaneMask(0, 2)},
    {PlaneMask(1, 0), PlaneMask(1, 1), PlaneMask(1, 2)},
    {PlaneMask(2, 0), PlaneMask(2, 1), PlaneMask(2, 2)},
};
constexpr ShuffleMask spreadMasks[3] = {SpreadMask(0), SpreadMask(1), SpreadMask(2)};

ZQ_SSSE3 inline __m128i Mask(const ShuffleMask& mask)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(mask.bytes));
}

ZQ_SSSE3 inline __m128i Plane(__m128i a, __m128i b, __m128i c, int channel)
{
    return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, Mask(planeMasks[channel][0])),
                                     _mm_shuffle_epi8(b, Mask(planeMasks[channel][1]))),
                        _mm_shuffle_epi8(c, Mask(planeMasks[channel][2])));
}

// Every block is loaded whole before any of it is stored: the rows are
// converted in place.
ZQ_SSSE3 inline void LoadPlanes(const unsigned char* p, __m128i* blue, __m128i* green,
                                __m128i* red)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    *blue = Plane(a, b, c, 0);
    *green = Plane(a, b, c, 1);
    *red = Plane(a, b, c, 2);
}

ZQ_SSSE3 inline void StoreGrey(unsigned char* p, __m128i grey)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_shuffle_epi8(grey, Mask(spreadMasks[0])));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16),
                     _mm_shuffle_epi8(grey, Mask(spreadMasks[1])));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32),
                     _mm_shuffle_epi8(grey, Mask(spreadMasks[2])));
}

// blue + greenWeight * green + redWeight * red, divided through the reciprocal.
ZQ_SSSE3 inline __m128i WeightedGrey(__m128i blue, __m128i green, __m128i red, int greenWeight,
                                     int redWeight, int reciprocal)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i weights = _mm_set1_epi16(static_cast<short>(redWeight << 8 | greenWeight));
    const __m128i factor = _mm_set1_epi16(static_cast<short>(reciprocal));
    __m128i low = _mm_maddubs_epi16(_mm_unpacklo_epi8(green, red), weights);
    __m128i high = _mm_maddubs_epi16(_mm_unpackhi_epi8(green, red), weights);
    low = _mm_mulhi_epu16(_mm_add_epi16(low, _mm_unpacklo_epi8(blue, zero)), factor);
    high = _mm_mulhi_epu16(_mm_add_epi16(high, _mm_unpackhi_epi8(blue, zero)), factor);
    return _mm_packus_epi16(low, high);
}

ZQ_SSSE3 void Ssse3Weighted(unsigned char* row, int width)
{
    unsigned char* p = row;
    unsigned char* const end = row + 3 * size_t(width);
    for (; end - p >= 48; p += 48) {
        __m128i blue, green, red;
        LoadPlanes(p, &blue, &green, &red);
        StoreGrey(p, WeightedGrey(blue, green, red, 5, 3, weightedReciprocal));
    }
    if (p != end)
        BaselineWeighted(p, static_cast<int>((end - p) / 3));
}

ZQ_SSSE3 void Ssse3RgbBalanced(unsigned char* row, int width)
{
    unsigned char* p = row;
    unsigned char* const end = row + 3 * size_t(width);
    for (; end - p >= 48; p += 48) {
        __m128i blue, green, red;
        LoadPlanes(p, &blue, &green, &red);
        StoreGrey(p, WeightedGrey(blue, green, red, 1, 1, balancedReciprocal));
    }
    if (p != end)
        BaselineRgbBalanced(p, static_cast<int>((end - p) / 3));
}

ZQ_SSSE3 void Ssse3Brightness(unsigned char* row, int width)
{
    unsigned char* p = row;
    unsigned char* const end = row + 3 * size_t(width);
    for (; end - p >= 48; p += 48) {
        __m128i blue, green, red;
        LoadPlanes(p, &blue, &green, &red);
        StoreGrey(p, _mm_max_epu8(_mm_max_epu8(blue, green), red));
    }
    if (p != end)
        BaselineBrightness(p, static_cast<int>((end - p) / 3));
}

}  // namespace

// Without a gather instruction the tint tables are read pixel by pixel.
const RowKernels ssse3Kernels = {Ssse3Weighted, Ssse3RgbBalanced, Ssse3Brightness,
                                 BaselineTintByMaxMin, BaselineTintByMax};
