#pragma once
// Lookup tables of the two tint modes, kept for the settings they were last
// built for. With the hue fixed, a tinted pixel depends only on its largest and
// smallest channel (the value and the saturation they give); with the
// saturation fixed too, only on its largest. Each entry is the new pixel as
// blue | green << 8 | red << 16, the low bytes of what the formulas give.
#include <cstdint>

// 65536 entries, indexed max << 8 | min (only min <= max is filled).
const uint32_t* HueTable(int32_t hue);
// 256 entries, indexed max.
const uint32_t* HueSaturationTable(int32_t hue, int32_t saturation);
