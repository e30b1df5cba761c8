#include "colour/tint_tables.h"

#include "colour/hsv.h"

namespace {

struct TintTables {
    int hueTableBuilt;
    int32_t hueTableHue;
    int hueSaturationTableBuilt;
    int32_t hueSaturationTableHue;
    int32_t hueSaturationTableSaturation;
    uint32_t hueTable[256 * 256];
    uint32_t hueSaturationTable[256];
};

TintTables tintTables;

uint32_t PackPixel(int red, int green, int blue)
{
    return uint32_t(uint8_t(blue)) | uint32_t(uint8_t(green)) << 8 | uint32_t(uint8_t(red)) << 16;
}

}  // namespace

// The settings can change between any two rows (the dialog's bars change them),
// so every use compares them with those the table was built for.
const uint32_t* HueTable(int32_t hue)
{
    TintTables& t = tintTables;
    if (!t.hueTableBuilt || t.hueTableHue != hue) {
        for (int max = 0; max < 256; ++max)
            for (int min = 0; min <= max; ++min) {
                int h, s, v, r, g, b;
                RgbToHsv(max, min, min, &h, &s, &v);
                HsvToRgb(hue, s, v, &r, &g, &b);
                t.hueTable[max << 8 | min] = PackPixel(r, g, b);
            }
        t.hueTableHue = hue;
        t.hueTableBuilt = 1;
    }
    return t.hueTable;
}

const uint32_t* HueSaturationTable(int32_t hue, int32_t saturation)
{
    TintTables& t = tintTables;
    if (!t.hueSaturationTableBuilt || t.hueSaturationTableHue != hue ||
        t.hueSaturationTableSaturation != saturation) {
        for (int max = 0; max < 256; ++max) {
            int r, g, b;
            HsvToRgb(hue, saturation, max, &r, &g, &b);
            t.hueSaturationTable[max] = PackPixel(r, g, b);
        }
        t.hueSaturationTableHue = hue;
        t.hueSaturationTableSaturation = saturation;
        t.hueSaturationTableBuilt = 1;
    }
    return t.hueSaturationTable;
}
