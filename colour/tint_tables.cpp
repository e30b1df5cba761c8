/*
 * Builds and keeps two tint tables, one for a hue and one for a hue with a saturation, by running
 * the HSV conversion for every index a pixel can give. A request with the settings of the last
 * build returns the stored table; another refills the entries, then tests whether simple
 * arithmetic per channel reproduces them, and records the rule found for the wide kernels. The
 * tables are shared static storage, so a reference returned earlier shows the new contents after a
 * rebuild.
 */
#include "colour/tint_tables.h"

#include "colour/hsv.h"

namespace {

struct TintTables {
    int hueTableBuilt;
    int32_t hueTableHue;
    int hueSaturationTableBuilt;
    int32_t hueSaturationTableHue;
    int32_t hueSaturationTableSaturation;
    TintTable hue;
    TintTable hueSaturation;
    uint32_t hueEntries[256 * 256];
    uint32_t hueSaturationEntries[256];
};

// Static storage starts zeroed, so both built flags are 0 and a first request for hue 0 still
// builds.
TintTables tintTables;

uint32_t PackPixel(int red, int green, int blue)
{
    // The casts keep a value outside 0..255 from spilling into its neighbours: 256 packs as 0.
    return uint32_t(uint8_t(blue)) | uint32_t(uint8_t(green)) << 8 | uint32_t(uint8_t(red)) << 16;
}

int Channel(uint32_t entry, int channel)
{
    return int(entry >> (8 * channel) & 0xff);
}

// Saturation as the formulas give it for a pixel of this largest and smallest channel.
int Saturation(int max, int min)
{
    return max == 0 ? 0 : (max - min) * 255 / max;
}

// Tries each rule on a channel over the whole table: 1 when one holds for
// every entry.
int FindHueRole(TintTable* table, int c)
{
    const uint32_t* entries = table->entries;
    // The entry of full saturation and value gives 255 - factor.
    const int factor = 255 - Channel(entries[255 << 8], c);
    int value = 1, least = 1, scaled = 1;
    for (int max = 0; max < 256; ++max)
        for (int min = 0; min <= max; ++min) {
            const int channel = Channel(entries[max << 8 | min], c);
            value &= channel == max;
            least &= channel == min;
            // With factor 100, max 200 and min 50: saturation 191, 191 * 100 / 255 = 74, and 181 *
            // 200 / 255 = 141. Each division must truncate in this order to match.
            scaled &= channel == (255 - Saturation(max, min) * factor / 255) * max / 255;
        }
    // ValueRole goes first because such a channel has factor 0 and fits the scaled rule too; as a
    // FactorRole it could clash with another channel's factor. FactorRole is also the fallback
    // when no rule holds.
    table->roles[c] = value ? ValueRole : least ? LeastRole : FactorRole;
    table->factors[c] = factor;
    return value || least || scaled;
}

void FindHueFactors(TintTable* table)
{
    table->linear = 1;
    int factor = -1;
    for (int c = 0; c < 3; ++c) {
        if (!FindHueRole(table, c))
            table->linear = 0;
        else if (table->roles[c] == FactorRole) {
            // The kernels compute a single plane for all channels of FactorRole, so two different
            // factors cannot be served.
            if (factor >= 0 && factor != table->factors[c])
                table->linear = 0;
            factor = table->factors[c];
        }
    }
    for (int plane = 0; plane < 3; ++plane)
        for (int target = 0; target < 3; ++target) {
            table->roleMasks[plane][target] = RoleInterleaveMask(table->roles, plane, target);
            table->blendRoleMasks[plane][target] =
                RoleInterleaveMask(table->roles, plane, target, BlendOrder);
        }
}

void FindHueSaturationFactors(TintTable* table)
{
    for (int c = 0; c < 3; ++c) {
        table->roles[c] = FactorRole;
        // At max 255 the rule gives factor * 255 / 255, the factor itself.
        table->factors[c] = Channel(table->entries[255], c);
    }
    table->linear = 1;
    for (int max = 0; max < 256; ++max)
        for (int c = 0; c < 3; ++c)
            if (Channel(table->entries[max], c) != table->factors[c] * max / 255) {
                table->linear = 0;
                return;
            }
}

}  // namespace

// The settings can change between any two rows (the dialog's bars change them),
// so every use compares them with those the table was built for.
const TintTable& HueTable(int32_t hue)
{
    TintTables& t = tintTables;
    if (!t.hueTableBuilt || t.hueTableHue != hue) {
        for (int max = 0; max < 256; ++max)
            for (int min = 0; min <= max; ++min) {
                int h, s, v, r, g, b;
                // Any pixel with this max and min would do, since its hue h is discarded.
                RgbToHsv(max, min, min, &h, &s, &v);
                HsvToRgb(hue, s, v, &r, &g, &b);
                t.hueEntries[max << 8 | min] = PackPixel(r, g, b);
            }
        // Must be set before the search for factors, which reads the table through this pointer.
        t.hue.entries = t.hueEntries;
        FindHueFactors(&t.hue);
        t.hueTableHue = hue;
        t.hueTableBuilt = 1;
    }
    return t.hue;
}

const TintTable& HueSaturationTable(int32_t hue, int32_t saturation)
{
    TintTables& t = tintTables;
    if (!t.hueSaturationTableBuilt || t.hueSaturationTableHue != hue ||
        t.hueSaturationTableSaturation != saturation) {
        for (int max = 0; max < 256; ++max) {
            int r, g, b;
            HsvToRgb(hue, saturation, max, &r, &g, &b);
            t.hueSaturationEntries[max] = PackPixel(r, g, b);
        }
        t.hueSaturation.entries = t.hueSaturationEntries;
        FindHueSaturationFactors(&t.hueSaturation);
        t.hueSaturationTableHue = hue;
        t.hueSaturationTableSaturation = saturation;
        t.hueSaturationTableBuilt = 1;
    }
    return t.hueSaturation;
}
