#include <immintrin.h>

#include <algorithm>
#include <cstddef>

#include "colour/row_kernels.h"
#include "colour/shuffle_masks.h"

// Compiled for AVX2 function by function, so that the module as a whole still
// runs on any processor with SSE2; these run only where the processor has it.
#define ZQ_AVX2 __attribute__((target("avx2")))

namespace {

// The planes of a block are gathered by blends and kept in BlendOrder, which
// the conversions, pixel by pixel, do not see; the stores put it back.
constexpr ShuffleMask blendMasks[3][3] = {
    {BlendMask(0, 0), BlendMask(0, 1), BlendMask(0, 2)},
    {BlendMask(1, 0), BlendMask(1, 1), BlendMask(1, 2)},
    {BlendMask(2, 0), BlendMask(2, 1), BlendMask(2, 2)},
};
constexpr ShuffleMask spreadMasks[3] = {SpreadMask(0, BlendOrder), SpreadMask(1, BlendOrder),
                                        SpreadMask(2, BlendOrder)};

// Constants that the tint kernels read from memory as instruction operands:
// the 32-bit build has too few registers to keep them, and a broadcast rebuilt
// in the loop costs two instructions at every use.
struct alignas(32) Splat16 {
    short lanes[16];
};
constexpr Splat16 Splat(int value)
{
    Splat16 splat{};
    for (short& lane : splat.lanes)
        lane = static_cast<short>(value);
    return splat;
}
struct KernelConstants {
    Splat16 ones16, k257, k255;
};
const KernelConstants kernelConstants = {Splat(1), Splat(257), Splat(255)};

// The address is hidden from the optimiser, which would otherwise see the
// values and rebuild them as broadcasts again.
inline const KernelConstants* Constants()
{
    const KernelConstants* constants = &kernelConstants;
    __asm__("" : "+r"(constants));
    return constants;
}

ZQ_AVX2 inline __m256i Load(const Splat16& splat)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(splat.lanes));
}

ZQ_AVX2 inline __m256i Mask(const ShuffleMask& mask)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(mask.bytes));
}

ZQ_AVX2 inline __m256i LoadLanes(const unsigned char* low, const unsigned char* high)
{
    const __m256i lowLane =
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low)));
    return _mm256_inserti128_si256(lowLane, _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)),
                                   1);
}

// Channel `channel` of the block's pixels, in BlendOrder.
ZQ_AVX2 inline __m256i Plane(__m256i a, __m256i b, __m256i c, int channel)
{
    const __m256i gathered =
        _mm256_blendv_epi8(_mm256_blendv_epi8(a, b, Mask(blendMasks[channel][1])), c,
                           Mask(blendMasks[channel][2]));
    switch (channel) {
    case 1:
        return _mm256_alignr_epi8(gathered, gathered, 1);
    case 2:
        return _mm256_alignr_epi8(gathered, gathered, 2);
    default:
        return gathered;
    }
}

// Blocks of 32 pixels (96 bytes) in three registers: the low halves hold bytes
// 0 to 47 (pixels 0 to 15), the high halves bytes 48 to 95. A block is loaded
// whole before any of it is stored: rows are converted in place.
ZQ_AVX2 inline void LoadBlock(const unsigned char* p, __m256i* a, __m256i* b, __m256i* c)
{
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i third = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64));
    *a = _mm256_blend_epi32(first, second, 0xf0);
    *b = _mm256_permute2x128_si256(first, third, 0x21);
    *c = _mm256_blend_epi32(second, third, 0xf0);
}

ZQ_AVX2 inline void StoreBlock(unsigned char* p, __m256i a, __m256i b, __m256i c)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_permute2x128_si256(a, b, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 32), _mm256_blend_epi32(c, a, 0xf0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 64), _mm256_permute2x128_si256(b, c, 0x31));
}

ZQ_AVX2 inline void LoadPlanes(const unsigned char* p, __m256i* blue, __m256i* green, __m256i* red)
{
    __m256i a, b, c;
    LoadBlock(p, &a, &b, &c);
    *blue = Plane(a, b, c, 0);
    *green = Plane(a, b, c, 1);
    *red = Plane(a, b, c, 2);
}

ZQ_AVX2 inline void StoreGrey(unsigned char* p, __m256i grey)
{
    StoreBlock(p, _mm256_shuffle_epi8(grey, Mask(spreadMasks[0])),
               _mm256_shuffle_epi8(grey, Mask(spreadMasks[1])),
               _mm256_shuffle_epi8(grey, Mask(spreadMasks[2])));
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

ZQ_AVX2 inline __m256i GreyWeighted(__m256i blue, __m256i green, __m256i red)
{
    return WeightedGrey(blue, green, red, 5, 3, weightedReciprocal);
}

ZQ_AVX2 inline __m256i GreyBalanced(__m256i blue, __m256i green, __m256i red)
{
    return WeightedGrey(blue, green, red, 1, 1, balancedReciprocal);
}

ZQ_AVX2 inline __m256i GreyBrightest(__m256i blue, __m256i green, __m256i red)
{
    return _mm256_max_epu8(_mm256_max_epu8(blue, green), red);
}

// Whole blocks of a row to the grey of `grey`; the plain kernel `rest`
// finishes the pixels after them.
template <__m256i (*grey)(__m256i, __m256i, __m256i), void (*rest)(unsigned char*, int)>
ZQ_AVX2 void GreyRow(unsigned char* row, int width)
{
    unsigned char* p = row;
    unsigned char* const end = row + 3 * size_t(width);
    for (; end - p >= 96; p += 96) {
        __m256i blue, green, red;
        LoadPlanes(p, &blue, &green, &red);
        StoreGrey(p, grey(blue, green, red));
    }
    if (p != end)
        rest(p, static_cast<int>((end - p) / 3));
}

// Looked-up tints: each pixel widened to a 32-bit lane (blue, green, red, 0),
// its table index computed there, and its entry gathered.
constexpr ShuffleMask widenMask =
    Repeated({{0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128}});
constexpr ShuffleMask narrowMask =
    Repeated({{0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -128, -128, -128, -128}});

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

// Tables that follow no rule: looked up, eight entries a gather.
template <bool byMin>
ZQ_AVX2 inline void GatherTints(unsigned char* row, int width, const uint32_t* table)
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

// A channel plane in BlendOrder rotated up by its channel: each pixel's byte
// then stands at a position of that channel in the three registers of a block.
ZQ_AVX2 inline __m256i InPlace(__m256i plane, int channel)
{
    switch (channel) {
    case 1:
        return _mm256_alignr_epi8(plane, plane, 15);
    case 2:
        return _mm256_alignr_epi8(plane, plane, 14);
    default:
        return plane;
    }
}

// Channel planes put in place, joined by blends into the three registers of
// the block, as the loads took them apart.
ZQ_AVX2 inline void StoreInPlace(unsigned char* p, __m256i blue, __m256i green, __m256i red)
{
    __m256i bytes[3];
    for (int target = 0; target < 3; ++target)
        bytes[target] = _mm256_blendv_epi8(
            _mm256_blendv_epi8(blue, green, Mask(blendMasks[1][target])), red,
            Mask(blendMasks[2][target]));
    StoreBlock(p, bytes[0], bytes[1], bytes[2]);
}

ZQ_AVX2 inline void StorePlanes(unsigned char* p, __m256i blue, __m256i green, __m256i red)
{
    StoreInPlace(p, blue, InPlace(green, 1), InPlace(red, 2));
}

// Tints computed from the table's factors, in 16-bit lanes: every product
// below is at most 255 * 255, and for every such x, x / 255 is exactly
// (x + 1) * 257 / 2^16, one addition and one multiplication.
ZQ_AVX2 inline __m256i Divide255(__m256i x)
{
    const KernelConstants* constants = Constants();
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, Load(constants->ones16)), Load(constants->k257));
}

ZQ_AVX2 inline __m256i Scale(__m256i factor, __m256i value)
{
    return Divide255(_mm256_mullo_epi16(factor, value));
}

// The saturations (max - min) * 255 / max of 32 pixels given as byte planes,
// 0 where max is 0. Each quarter of the pixels (byte k of every 32-bit lane)
// is divided apart in 32-bit floats, its bytes taken where they stand, that is
// scaled by 2^(8k) on both sides of the division, which cancels exactly.
// Single-precision division gives the truncated quotient exactly here: but for
// that power of two both operands are integers below 2^16, so a quotient short
// of an integer misses it by at least 1/255, far more than the rounding error.
ZQ_AVX2 inline __m256i QuarterSaturation(__m256i spread, __m256i divisor, int mask)
{
    const __m256i bytes = _mm256_set1_epi32(mask);
    return _mm256_cvttps_epi32(
        _mm256_div_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(spread, bytes)),
                                    _mm256_set1_ps(255.0f)),
                      _mm256_cvtepi32_ps(_mm256_and_si256(divisor, bytes))));
}

// The quarters' saturations are packed pairwise into 16-bit lanes: in each
// 16-byte half, `low` then holds the pixels at plane bytes 0, 4, 8, 12, 1, 5,
// 9, 13 and `high` those at 2, 6, 10, 14, 3, 7, 11, 15 (quarterOrder). Two
// packs take the place of four shifts and merges.
constexpr int quarterOrder[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};

// The bytes of a plane that `half` of quarterOrder holds, widened to 16 bits.
constexpr ShuffleMask QuarterWidenMask(int half)
{
    ShuffleMask mask{};
    for (int j = 0; j < 8; ++j) {
        mask.bytes[2 * j] = static_cast<signed char>(quarterOrder[8 * half + j]);
        mask.bytes[2 * j + 1] = -128;
    }
    return Repeated(mask);
}

// A plane packed in quarterOrder back to BlendOrder and put in place for
// channel `channel` (InPlace), in one shuffle.
constexpr ShuffleMask QuarterInPlaceMask(int channel)
{
    ShuffleMask mask{};
    for (int i = 0; i < 16; ++i)
        mask.bytes[(quarterOrder[i] + channel) % 16] = static_cast<signed char>(i);
    return Repeated(mask);
}

constexpr ShuffleMask quarterWidenMasks[2] = {QuarterWidenMask(0), QuarterWidenMask(1)};
constexpr ShuffleMask quarterInPlaceMasks[3] = {QuarterInPlaceMask(0), QuarterInPlaceMask(1),
                                                QuarterInPlaceMask(2)};

ZQ_AVX2 inline void Saturations(__m256i max, __m256i min, __m256i* low, __m256i* high)
{
    const __m256i spread = _mm256_sub_epi8(max, min);
    const __m256i divisor = _mm256_max_epu8(max, _mm256_set1_epi8(1));
    const __m256i s0 = QuarterSaturation(spread, divisor, 0xff);
    const __m256i s1 = QuarterSaturation(spread, divisor, 0xff00);
    const __m256i s2 = QuarterSaturation(spread, divisor, 0xff0000);
    // Byte 3 is shifted down: in place it would read as a negative integer.
    const __m256i s3 = _mm256_cvttps_epi32(_mm256_div_ps(
        _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(spread, 24)), _mm256_set1_ps(255.0f)),
        _mm256_cvtepi32_ps(_mm256_srli_epi32(divisor, 24))));
    *low = _mm256_packus_epi32(s0, s1);
    *high = _mm256_packus_epi32(s2, s3);
}

// The planes of the largest channels and the smallest ones (in BlendOrder) and
// the computed ones (packed in quarterOrder) into the channels whose roles they
// are: by the table's masks for any roles, or, where each role has one
// channel, as the channel planes they are.
ZQ_AVX2 inline void StoreByMasks(unsigned char* p, __m256i max, __m256i min, __m256i packed,
                                 const TintTable& table)
{
    const __m256i computed = _mm256_shuffle_epi8(packed, Mask(quarterInPlaceMasks[0]));
    const ShuffleMask(&masks)[3][3] = table.blendRoleMasks;
    __m256i bytes[3];
    for (int target = 0; target < 3; ++target)
        bytes[target] = _mm256_or_si256(
            _mm256_or_si256(_mm256_shuffle_epi8(max, Mask(masks[ValueRole][target])),
                            _mm256_shuffle_epi8(min, Mask(masks[LeastRole][target]))),
            _mm256_shuffle_epi8(computed, Mask(masks[FactorRole][target])));
    StoreBlock(p, bytes[0], bytes[1], bytes[2]);
}

template <int BlueRole, int GreenRole, int RedRole>
ZQ_AVX2 inline void StoreByRoles(unsigned char* p, __m256i max, __m256i min, __m256i packed,
                                 const TintTable&)
{
    const int roles[3] = {BlueRole, GreenRole, RedRole};
    __m256i inPlace[3];
    for (int c = 0; c < 3; ++c)
        inPlace[c] = roles[c] == FactorRole
                         ? _mm256_shuffle_epi8(packed, Mask(quarterInPlaceMasks[c]))
                         : InPlace(roles[c] == ValueRole ? max : min, c);
    StoreInPlace(p, inPlace[0], inPlace[1], inPlace[2]);
}

using RoleStore = void (*)(unsigned char*, __m256i, __m256i, __m256i, const TintTable&);

// Whole blocks of a row by the table's rule; returns where they end. Each
// pixel's chain of operations is long (a division among them), so a run of
// blocks is taken in two passes: the processor then overlaps the independent
// chains of many blocks instead of waiting on each one.
template <RoleStore store>
ZQ_AVX2 unsigned char* TintBlocksByMaxMin(unsigned char* p, const unsigned char* end,
                                          const TintTable& table, int factor)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i multiplier =
        _mm256_set1_epi16(static_cast<short>(factor >= 0 ? FactorMultiplier(factor) : 0));
    const int run = 16;
    __m256i maxes[run], mins[run], lowSaturations[run], highSaturations[run];
    while (end - p >= 96) {
        const int blocks = static_cast<int>(std::min<ptrdiff_t>(run, (end - p) / 96));
        for (int k = 0; k < blocks; ++k) {
            __m256i blue, green, red;
            LoadPlanes(p + 96 * k, &blue, &green, &red);
            const __m256i max = _mm256_max_epu8(_mm256_max_epu8(blue, green), red);
            const __m256i min = _mm256_min_epu8(_mm256_min_epu8(blue, green), red);
            maxes[k] = max;
            mins[k] = min;
            if (factor >= 0)
                Saturations(max, min, &lowSaturations[k], &highSaturations[k]);
        }
        for (int k = 0; k < blocks; ++k) {
            __m256i packed = zero;  // the computed plane, in quarterOrder
            if (factor >= 0) {
                const __m256i maxLow = _mm256_shuffle_epi8(maxes[k], Mask(quarterWidenMasks[0]));
                const __m256i maxHigh = _mm256_shuffle_epi8(maxes[k], Mask(quarterWidenMasks[1]));
                const __m256i full = Load(Constants()->k255);
                const __m256i kLow =
                    _mm256_sub_epi16(full, _mm256_mulhi_epu16(lowSaturations[k], multiplier));
                const __m256i kHigh =
                    _mm256_sub_epi16(full, _mm256_mulhi_epu16(highSaturations[k], multiplier));
                packed = _mm256_packus_epi16(Scale(kLow, maxLow), Scale(kHigh, maxHigh));
            }
            store(p + 96 * k, maxes[k], mins[k], packed, table);
        }
        p += 96 * blocks;
    }
    return p;
}

using TintBlocks = unsigned char* (*)(unsigned char*, const unsigned char*, const TintTable&, int);

// The roles of the dialog's hues are the six orders of the three, each stored
// as channel planes by a run of its own.
struct RoleOrder {
    int blue, green, red;
    TintBlocks blocks;
};

template <int Blue, int Green, int Red>
constexpr RoleOrder Order()
{
    return {Blue, Green, Red, TintBlocksByMaxMin<StoreByRoles<Blue, Green, Red>>};
}

constexpr RoleOrder roleOrders[] = {
    Order<ValueRole, LeastRole, FactorRole>(), Order<ValueRole, FactorRole, LeastRole>(),
    Order<LeastRole, ValueRole, FactorRole>(), Order<LeastRole, FactorRole, ValueRole>(),
    Order<FactorRole, ValueRole, LeastRole>(), Order<FactorRole, LeastRole, ValueRole>(),
};

ZQ_AVX2 void Avx2TintByMaxMin(unsigned char* row, int width, const TintTable& table)
{
    if (!table.linear) {
        GatherTints<true>(row, width, table.entries);
        return;
    }
    int factor = -1;
    for (int c = 0; c < 3; ++c)
        if (table.roles[c] == FactorRole)
            factor = table.factors[c];
    // A factor of 255 has no multiplier; no hue of the dialog's range has one.
    if (factor == 255) {
        GatherTints<true>(row, width, table.entries);
        return;
    }
    unsigned char* p = row;
    unsigned char* const end = row + 3 * size_t(width);
    TintBlocks blocks = TintBlocksByMaxMin<StoreByMasks>;
    for (const RoleOrder& order : roleOrders)
        if (order.blue == table.roles[0] && order.green == table.roles[1] && order.red == table.roles[2])
            blocks = order.blocks;
    p = blocks(p, end, table, factor);
    if (p != end)
        BaselineTintByMaxMin(p, static_cast<int>((end - p) / 3), table.entries);
}

ZQ_AVX2 void Avx2TintByMax(unsigned char* row, int width, const TintTable& table)
{
    if (!table.linear) {
        GatherTints<false>(row, width, table.entries);
        return;
    }
    unsigned char* p = row;
    unsigned char* const end = row + 3 * size_t(width);
    const __m256i zero = _mm256_setzero_si256();
    // A channel of factor 255 is the largest channel itself.
    int full[3];
    __m256i multipliers[3];
    for (int c = 0; c < 3; ++c) {
        full[c] = table.factors[c] == 255;
        multipliers[c] =
            _mm256_set1_epi16(static_cast<short>(full[c] ? 0 : FactorMultiplier(table.factors[c])));
    }
    for (; end - p >= 96; p += 96) {
        __m256i blue, green, red;
        LoadPlanes(p, &blue, &green, &red);
        const __m256i max = _mm256_max_epu8(_mm256_max_epu8(blue, green), red);
        const __m256i maxLow = _mm256_unpacklo_epi8(max, zero);
        const __m256i maxHigh = _mm256_unpackhi_epi8(max, zero);
        __m256i out[3];
        for (int c = 0; c < 3; ++c)
            out[c] = full[c] ? max
                             : _mm256_packus_epi16(_mm256_mulhi_epu16(maxLow, multipliers[c]),
                                                   _mm256_mulhi_epu16(maxHigh, multipliers[c]));
        StorePlanes(p, out[0], out[1], out[2]);
    }
    if (p != end)
        BaselineTintByMax(p, static_cast<int>((end - p) / 3), table.entries);
}

}  // namespace

const RowKernels avx2Kernels = {
    GreyRow<GreyWeighted, BaselineWeighted>, GreyRow<GreyBalanced, BaselineRgbBalanced>,
    GreyRow<GreyBrightest, BaselineBrightness>, Avx2TintByMaxMin, Avx2TintByMax};
