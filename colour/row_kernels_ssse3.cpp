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
constexpr ShuffleMask interleaveMasks[3][3] = {
    {InterleaveMask(0, 0), InterleaveMask(0, 1), InterleaveMask(0, 2)},
    {InterleaveMask(1, 0), InterleaveMask(1, 1), InterleaveMask(1, 2)},
    {InterleaveMask(2, 0), InterleaveMask(2, 1), InterleaveMask(2, 2)},
};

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

ZQ_SSSE3 inline __m128i GreyWeighted(__m128i blue, __m128i green, __m128i red)
{
    return WeightedGrey(blue, green, red, 5, 3, weightedReciprocal);
}

ZQ_SSSE3 inline __m128i GreyBalanced(__m128i blue, __m128i green, __m128i red)
{
    return WeightedGrey(blue, green, red, 1, 1, balancedReciprocal);
}

ZQ_SSSE3 inline __m128i GreyBrightest(__m128i blue, __m128i green, __m128i red)
{
    return _mm_max_epu8(_mm_max_epu8(blue, green), red);
}

// Whole blocks of a row to the grey of `grey`; the plain kernel `rest`
// finishes the pixels after them.
template <__m128i (*grey)(__m128i, __m128i, __m128i), void (*rest)(unsigned char*, int)>
ZQ_SSSE3 void GreyRow(unsigned char* row, int width)
{
    unsigned char* p = row;
    unsigned char* const end = row + 3 * size_t(width);
    for (; end - p >= 48; p += 48) {
        __m128i blue, green, red;
        LoadPlanes(p, &blue, &green, &red);
        StoreGrey(p, grey(blue, green, red));
    }
    if (p != end)
        rest(p, static_cast<int>((end - p) / 3));
}

ZQ_SSSE3 inline void StorePlanes(unsigned char* p, __m128i blue, __m128i green, __m128i red)
{
    for (int target = 0; target < 3; ++target) {
        const __m128i bytes =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(blue, Mask(interleaveMasks[0][target])),
                                      _mm_shuffle_epi8(green, Mask(interleaveMasks[1][target]))),
                         _mm_shuffle_epi8(red, Mask(interleaveMasks[2][target])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * target), bytes);
    }
}

// Tints computed from the table's factors, in 16-bit lanes: every product
// below is at most 255 * 255.
ZQ_SSSE3 inline __m128i Divide255(__m128i x)
{
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(reciprocal255))),
                          reciprocal255Shift);
}

ZQ_SSSE3 inline __m128i Scale(__m128i factor, __m128i value)
{
    return Divide255(_mm_mullo_epi16(factor, value));
}

// (max - min) * 255 / max in 16-bit lanes, and 0 where max is 0. Even and
// odd lanes are divided apart as 32-bit floats: single-precision division
// gives the truncated quotient exactly here, since both operands are integers
// below 2^16, so a quotient short of an integer misses it by at least 1/255,
// far more than the rounding error.
ZQ_SSSE3 inline __m128i Saturation(__m128i max, __m128i min)
{
    const __m128i low = _mm_set1_epi32(0xffff);
    const __m128i spread = _mm_mullo_epi16(_mm_sub_epi16(max, min), _mm_set1_epi16(255));
    const __m128i divisor = _mm_max_epi16(max, _mm_set1_epi16(1));
    const __m128i even = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(_mm_and_si128(spread, low)),
                                                  _mm_cvtepi32_ps(_mm_and_si128(divisor, low))));
    const __m128i odd = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(_mm_srli_epi32(spread, 16)),
                                                 _mm_cvtepi32_ps(_mm_srli_epi32(divisor, 16))));
    return _mm_or_si128(even, _mm_slli_epi32(odd, 16));
}

// Interleaves the planes of the largest channels, the smallest ones and the
// computed ones into the channels whose roles they are.
ZQ_SSSE3 inline void StoreRolePlanes(unsigned char* p, __m128i max, __m128i min, __m128i computed,
                                     const ShuffleMask (&masks)[3][3])
{
    for (int target = 0; target < 3; ++target) {
        const __m128i bytes = _mm_or_si128(
            _mm_or_si128(_mm_shuffle_epi8(max, Mask(masks[ValueRole][target])),
                         _mm_shuffle_epi8(min, Mask(masks[LeastRole][target]))),
            _mm_shuffle_epi8(computed, Mask(masks[FactorRole][target])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * target), bytes);
    }
}

ZQ_SSSE3 void Ssse3TintByMaxMin(unsigned char* row, int width, const TintTable& table)
{
    unsigned char* p = row;
    unsigned char* const end = row + 3 * size_t(width);
    int factor = -1;
    for (int c = 0; c < 3; ++c)
        if (table.roles[c] == FactorRole)
            factor = table.factors[c];
    // A factor of 255 has no multiplier (no hue of the dialog's range has one):
    // such a table is read like the others that follow no rule.
    if (table.linear && factor != 255) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i full = _mm_set1_epi16(255);
        const __m128i multiplier =
            _mm_set1_epi16(static_cast<short>(factor >= 0 ? FactorMultiplier(factor) : 0));
        const __m128i lowBytes = _mm_set1_epi16(0xff);
        for (; end - p >= 48; p += 48) {
            __m128i blue, green, red;
            LoadPlanes(p, &blue, &green, &red);
            const __m128i max = _mm_max_epu8(_mm_max_epu8(blue, green), red);
            const __m128i min = _mm_min_epu8(_mm_min_epu8(blue, green), red);
            __m128i computed = zero;
            if (factor >= 0) {
                // Even pixels in the low bytes of 16-bit lanes, odd ones in the high.
                const __m128i maxEven = _mm_and_si128(max, lowBytes);
                const __m128i maxOdd = _mm_srli_epi16(max, 8);
                const __m128i sEven = Saturation(maxEven, _mm_and_si128(min, lowBytes));
                const __m128i sOdd = Saturation(maxOdd, _mm_srli_epi16(min, 8));
                const __m128i kEven = _mm_sub_epi16(full, _mm_mulhi_epu16(sEven, multiplier));
                const __m128i kOdd = _mm_sub_epi16(full, _mm_mulhi_epu16(sOdd, multiplier));
                computed = _mm_or_si128(Scale(kEven, maxEven), _mm_slli_epi16(Scale(kOdd, maxOdd), 8));
            }
            StoreRolePlanes(p, max, min, computed, table.roleMasks);
        }
    }
    // Without a gather instruction other tables are read pixel by pixel.
    if (p != end)
        BaselineTintByMaxMin(p, static_cast<int>((end - p) / 3), table.entries);
}

ZQ_SSSE3 void Ssse3TintByMax(unsigned char* row, int width, const TintTable& table)
{
    unsigned char* p = row;
    unsigned char* const end = row + 3 * size_t(width);
    if (table.linear) {
        const __m128i zero = _mm_setzero_si128();
        // A channel of factor 255 is the largest channel itself.
        int full[3];
        __m128i multipliers[3];
        for (int c = 0; c < 3; ++c) {
            full[c] = table.factors[c] == 255;
            multipliers[c] =
                _mm_set1_epi16(static_cast<short>(full[c] ? 0 : FactorMultiplier(table.factors[c])));
        }
        for (; end - p >= 48; p += 48) {
            __m128i blue, green, red;
            LoadPlanes(p, &blue, &green, &red);
            const __m128i max = _mm_max_epu8(_mm_max_epu8(blue, green), red);
            const __m128i maxLow = _mm_unpacklo_epi8(max, zero), maxHigh = _mm_unpackhi_epi8(max, zero);
            __m128i out[3];
            for (int c = 0; c < 3; ++c)
                out[c] = full[c] ? max
                                 : _mm_packus_epi16(_mm_mulhi_epu16(maxLow, multipliers[c]),
                                                    _mm_mulhi_epu16(maxHigh, multipliers[c]));
            StorePlanes(p, out[0], out[1], out[2]);
        }
    }
    if (p != end)
        BaselineTintByMax(p, static_cast<int>((end - p) / 3), table.entries);
}

}  // namespace

const RowKernels ssse3Kernels = {
    GreyRow<GreyWeighted, BaselineWeighted>, GreyRow<GreyBalanced, BaselineRgbBalanced>,
    GreyRow<GreyBrightest, BaselineBrightness>, Ssse3TintByMaxMin, Ssse3TintByMax};
