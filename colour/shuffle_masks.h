#pragma once
// Byte-shuffle masks for 16 pixels (48 bytes) held in three 16-byte registers.
// A mask byte with its top bit set gives a zero byte. Each mask is stored
// twice over, so that 32-byte registers, which shuffle their two halves apart,
// can take it straight from memory.

struct ShuffleMask {
    alignas(32) signed char bytes[32];
};

constexpr ShuffleMask Repeated(ShuffleMask mask)
{
    for (int j = 0; j < 16; ++j)
        mask.bytes[16 + j] = mask.bytes[j];
    return mask;
}

// Gathers channel `channel` of the 16 pixels from register `source`: plane byte
// j is byte 3j + channel of the block.
constexpr ShuffleMask PlaneMask(int channel, int source)
{
    ShuffleMask mask{};
    for (int j = 0; j < 16; ++j) {
        const int at = 3 * j + channel - 16 * source;
        mask.bytes[j] = static_cast<signed char>(at >= 0 && at < 16 ? at : -128);
    }
    return Repeated(mask);
}

// Where a plane of 16 pixels holds pixel j: at byte j, as shuffles gather
// them, or at byte 3j % 16, as blends gather them (BlendMask).
enum PlaneOrder : int {
    PixelOrder,
    BlendOrder,
};

constexpr int PlaneByte(int pixel, PlaneOrder order)
{
    return order == PixelOrder ? pixel : 3 * pixel % 16;
}

// Byte i of a block is byte i % 16 of register i / 16 and channel i % 3 of
// pixel i / 3. Position by position, exactly one of the three registers holds
// a byte of channel `channel` there, so blending them gathers the channel's 16
// bytes into one register: pixel j at byte (3j + channel) % 16, which rotating
// down by `channel` bytes turns into BlendOrder. The mask marks the positions
// taken from register `source`, a blend's second operand.
constexpr ShuffleMask BlendMask(int channel, int source)
{
    ShuffleMask mask{};
    for (int j = 0; j < 16; ++j)
        mask.bytes[j] = static_cast<signed char>(((channel - j) % 3 + 3) % 3 == source ? -128 : 0);
    return Repeated(mask);
}

// Spreads 16 grey bytes over the three channels of output register `target`.
constexpr ShuffleMask SpreadMask(int target, PlaneOrder order = PixelOrder)
{
    ShuffleMask mask{};
    for (int j = 0; j < 16; ++j)
        mask.bytes[j] = static_cast<signed char>(PlaneByte((16 * target + j) / 3, order));
    return Repeated(mask);
}

// Puts channel `channel` of output register `target` in place from a plane of
// 16 bytes; the other channels' bytes are left zero.
constexpr ShuffleMask InterleaveMask(int channel, int target, PlaneOrder order = PixelOrder)
{
    ShuffleMask mask{};
    for (int j = 0; j < 16; ++j) {
        const int at = 16 * target + j;
        mask.bytes[j] = static_cast<signed char>(at % 3 == channel ? PlaneByte(at / 3, order) : -128);
    }
    return Repeated(mask);
}

// The same from three planes chosen by role: plane `plane` (numbered by the
// TintRole of colour/tint_tables.h: the largest channels, the smallest, the
// computed ones) fills each channel whose role it is.
constexpr ShuffleMask RoleInterleaveMask(const int roles[3], int plane, int target,
                                         PlaneOrder order = PixelOrder)
{
    ShuffleMask mask{};
    for (int j = 0; j < 16; ++j) {
        const int at = 16 * target + j;
        mask.bytes[j] =
            static_cast<signed char>(roles[at % 3] == plane ? PlaneByte(at / 3, order) : -128);
    }
    return Repeated(mask);
}

// Grey values by multiplication: for every sum the channels can give,
// (sum * reciprocal) >> 16 is the truncated quotient (the exhaustive tests over
// all colours check it).
const int weightedReciprocal = 7282;  // divides sums up to 9 * 255 by 9
const int balancedReciprocal = 21846; // divides sums up to 3 * 255 by 3
// factor * x / 255, for a factor of 0 to 254 and any x of 0 to 255, is
// (x * FactorMultiplier(factor)) >> 16: the multiplier exceeds
// 65536 * factor / 255 by less than 1, which adds less than 255/65536 to the
// quotient, while a quotient short of an integer misses it by at least 1/255.
// (A factor of 255 would need a multiplier of 65536.)
constexpr int FactorMultiplier(int factor)
{
    return (65536 * factor + 254) / 255;
}
// x / 255 for every 16-bit x is (x * 32897) >> 23: the high half of the
// product, shifted by 7.
const int reciprocal255 = 32897;
const int reciprocal255Shift = 7;
