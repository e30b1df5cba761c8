#pragma once
// Byte-shuffle masks for 16 pixels (48 bytes) held in three 16-byte registers.
// A mask byte with its top bit set gives a zero byte.

struct ShuffleMask {
    alignas(16) signed char bytes[16];
};

// Gathers channel `channel` of the 16 pixels from register `source`: plane byte
// j is byte 3j + channel of the block.
constexpr ShuffleMask PlaneMask(int channel, int source)
{
    ShuffleMask mask{};
    for (int j = 0; j < 16; ++j) {
        const int at = 3 * j + channel - 16 * source;
        mask.bytes[j] = static_cast<signed char>(at >= 0 && at < 16 ? at : -128);
    }
    return mask;
}

// Spreads 16 grey bytes over the three channels of output register `target`.
constexpr ShuffleMask SpreadMask(int target)
{
    ShuffleMask mask{};
    for (int j = 0; j < 16; ++j)
        mask.bytes[j] = static_cast<signed char>((16 * target + j) / 3);
    return mask;
}

// Grey values by multiplication: for every sum the channels can give,
// (sum * reciprocal) >> 16 is the truncated quotient (the exhaustive tests over
// all colours check it).
const int weightedReciprocal = 7282;  // divides sums up to 9 * 255 by 9
const int balancedReciprocal = 21846; // divides sums up to 3 * 255 by 3
