#pragma once
// The five monotone conversions of a pixel row (bytes blue, green, red per
// pixel), driven by the process-wide settings record.
#include <cstdint>

// Exactly the 12 bytes of the settings file, in this order.
struct MonoSettings {
    int32_t mode;
    int32_t hue;
    int32_t saturation;
};

enum MonoMode : int32_t {
    Weighted = 0,
    RgbBalanced = 1,
    Brightness = 2,
    HueAtChoice = 3,
    HueSaturationAtChoice = 4,
};

extern MonoSettings monoSettings;

void TransformPixel(unsigned char* pixel);
void TransformRow(unsigned char* row, int width);

static_assert(sizeof(MonoSettings) == 12, "the settings file holds exactly this record");
