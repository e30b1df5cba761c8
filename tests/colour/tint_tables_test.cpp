#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "colour/hsv.h"
#include "colour/shuffle_masks.h"
#include "colour/tint_tables.h"

namespace {

int Channel(uint32_t entry, int c)
{
    return int(entry >> (8 * c) & 0xff);
}

// Each entry is the low bytes of what the formulas give for a pixel of that
// largest and smallest channel.
TEST(HueTable, EntriesAreTheFormulasForEachLargestAndSmallestChannel)
{
    for (int hue : {0, 200, -1, 800}) {
        const TintTable& table = HueTable(hue);
        for (int max = 0; max < 256; max += 5)
            for (int min = 0; min <= max; min += 3) {
                int h, s, v, r, g, b;
                RgbToHsv(min, max, min, &h, &s, &v);  // green largest this time
                HsvToRgb(hue, s, v, &r, &g, &b);
                const uint32_t entry = table.entries[max << 8 | min];
                ASSERT_EQ(Channel(entry, 0), b & 0xff) << "hue " << hue << " max " << max << " min " << min;
                ASSERT_EQ(Channel(entry, 1), g & 0xff) << "hue " << hue << " max " << max << " min " << min;
                ASSERT_EQ(Channel(entry, 2), r & 0xff) << "hue " << hue << " max " << max << " min " << min;
            }
    }
}

// Every hue the dialog can set is computed by the wide kernels rather than
// looked up: one channel the largest, one the smallest, one by its factor,
// which is below 255 (the kernels multiply by FactorMultiplier instead of
// dividing by 255, and no multiplier serves 255).
TEST(HueTable, DialogHuesFollowTheRules)
{
    std::vector<int> hues;
    for (int sector = 0; sector < 6; ++sector)
        for (int offset : {0, 1, 29, 58, 59})
            hues.push_back(sector * 60 + offset);
    for (int hue : hues) {
        const TintTable& table = HueTable(hue);
        ASSERT_EQ(table.linear, 1) << "hue " << hue;
        int value = 0, least = 0;
        for (int c = 0; c < 3; ++c) {
            value += table.roles[c] == ValueRole;
            least += table.roles[c] == LeastRole;
            if (table.roles[c] == FactorRole) {
                EXPECT_LT(table.factors[c], 255) << "hue " << hue << " channel " << c;
            }
        }
        EXPECT_GE(value, 1) << "hue " << hue;
        EXPECT_GE(least, 1) << "hue " << hue;
    }
    // Sector 0 at hue 30: red is the value, blue the least, green by factor
    // 255 - 127 (the fraction 127 of t).
    const TintTable& table = HueTable(30);
    EXPECT_EQ(table.roles[2], ValueRole);
    EXPECT_EQ(table.roles[0], LeastRole);
    EXPECT_EQ(table.roles[1], FactorRole);
    EXPECT_EQ(table.factors[1], 128);
}

TEST(FactorMultiplier, GivesTheTruncatedQuotientOfEveryProduct)
{
    for (int factor = 0; factor < 255; ++factor) {
        const int multiplier = FactorMultiplier(factor);
        ASSERT_LT(multiplier, 65536) << "factor " << factor;
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ((x * multiplier) >> 16, factor * x / 255) << "factor " << factor << " x " << x;
    }
}

TEST(HueSaturationTable, DialogSettingsFollowTheRules)
{
    for (int hue = 0; hue < 360; hue += 7)
        for (int saturation : {0, 1, 50, 99, 100}) {
            const TintTable& table = HueSaturationTable(hue, saturation);
            ASSERT_EQ(table.linear, 1) << "hue " << hue << " saturation " << saturation;
            for (int max = 0; max < 256; ++max)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(Channel(table.entries[max], c), table.factors[c] * max / 255)
                        << "hue " << hue << " saturation " << saturation << " max " << max;
        }
}

// What the rules cannot express must be looked up: black for every colour but
// the greys, negative channels kept as their low bytes, saturations past 255.
TEST(TintTables, SettingsOutsideTheRulesAreLookedUp)
{
    EXPECT_EQ(HueTable(800).linear, 0);
    EXPECT_EQ(HueTable(-1).linear, 0);
    EXPECT_EQ(HueTable(INT_MIN).linear, 0);
    EXPECT_EQ(HueSaturationTable(0, 300).linear, 0);
    EXPECT_EQ(HueSaturationTable(-1, 255).linear, 0);
    // A hand-edited hue can still fall under the rules: sector 0 with a
    // negative fraction uses only t and p here, both in range; and mode 4
    // blackens greys too, which factor 0 expresses.
    EXPECT_EQ(HueSaturationTable(-30, 100).linear, 1);
    const TintTable& black = HueSaturationTable(800, 100);
    EXPECT_EQ(black.linear, 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(black.factors[c], 0);
}

// A table follows every change of the settings it depends on, and only those.
TEST(TintTables, FollowEveryChangeOfTheirSettings)
{
    const uint32_t white = 255 << 8 | 255, grey = 200;
    const uint32_t hue30 = HueTable(30).entries[255 << 8];
    const uint32_t hue200 = HueTable(200).entries[255 << 8];
    EXPECT_NE(hue30, hue200);
    EXPECT_EQ(HueTable(30).entries[255 << 8], hue30);
    EXPECT_EQ(HueTable(30).entries[white], 0xffffffu);  // a grey keeps its value
    const uint32_t a = HueSaturationTable(200, 100).entries[grey];
    const uint32_t b = HueSaturationTable(200, 50).entries[grey];
    const uint32_t c = HueSaturationTable(30, 50).entries[grey];
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_EQ(HueSaturationTable(200, 100).entries[grey], a);
}

}  // namespace
