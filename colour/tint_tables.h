#pragma once
// Lookup tables of the two tint modes, kept for the settings they were last
// built for. With the hue fixed, a tinted pixel depends only on its largest and
// smallest channel (the value and the saturation they give); with the
// saturation fixed too, only on its largest. Each entry is the new pixel as
// blue | green << 8 | red << 16, the low bytes of what the formulas give.
#include <cstdint>

#include "colour/shuffle_masks.h"

enum TintRole : int {
    ValueRole,   // the channel becomes the pixel's largest channel
    LeastRole,   // ... its smallest channel
    FactorRole,  // ... what its factor gives (below)
};

struct TintTable {
    const uint32_t* entries;
    // 1 when every entry follows, channel by channel (blue, green, red), the
    // rule of `roles` and `factors` that the wide kernels compute instead of
    // looking up; checked against the whole table when it is built. Settings
    // in the dialog's ranges always do; many a hand-edited one does not.
    int linear;
    int roles[3];
    int factors[3];  // 0..255, for the channels of FactorRole
    // For the wide kernels of the largest-and-smallest table: how each role's
    // plane of 16 pixels goes into their 48 bytes (RoleInterleaveMask), from
    // planes in PixelOrder and in BlendOrder.
    ShuffleMask roleMasks[3][3];
    ShuffleMask blendRoleMasks[3][3];
};

// 65536 entries, indexed max << 8 | min (only min <= max is filled). A factor
// gives (255 - s * factor / 255) * max / 255, with the pixel's saturation
// s = (max - min) * 255 / max (0 for black); all channels of FactorRole have
// the same factor.
const TintTable& HueTable(int32_t hue);
// 256 entries, indexed max; every channel is of FactorRole, and gives
// factor * max / 255.
const TintTable& HueSaturationTable(int32_t hue, int32_t saturation);
