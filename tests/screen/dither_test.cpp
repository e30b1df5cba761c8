#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/dither.h"
#include "tests/screen/dither_rule.h"

namespace {

enum Channel { Blue, Green, Red };  // the byte of each channel in a source pixel
const char* const channelName[3] = {"blue", "green", "red"};

using Packer = void (*)(int, int, int, const unsigned char*, unsigned char*);

struct WordFormat {
    const char* name;
    Packer pack;
    int shift[3];  // lowest bit of the blue, green and red fields
    int width[3];  // their widths
};

const WordFormat wordFormats[] = {
    {"5-5-5", PackRow555, {0, 5, 10}, {5, 5, 5}},
    {"5-6-5", PackRow565, {0, 5, 11}, {5, 6, 5}},
};

const unsigned char untouched = 0xA5;

int FieldOf(const WordFormat& format, unsigned word, int channel)
{
    return (word >> format.shift[channel]) & ((1u << format.width[channel]) - 1);
}

int ExpectedField(const WordFormat& format, int channel, int value, int x, int y)
{
    return format.width[channel] == 6 ? TestField6(value, x, y) : TestField5(value, x, y);
}

// Packs the row at (x0, y) and returns its words; every byte after the last
// word must be left alone.
std::vector<unsigned> Pack(const WordFormat& format, int y, int x0, const std::vector<unsigned char>& row)
{
    const int n = static_cast<int>(row.size() / 3);
    std::vector<unsigned char> out(2 * n + 8, untouched);
    format.pack(y, x0, n, row.data(), out.data());
    for (size_t k = 2 * n; k < out.size(); ++k)
        EXPECT_EQ(out[k], untouched) << format.name << ": byte " << k << " written past " << n << " words";
    std::vector<unsigned> words(n);
    for (int i = 0; i < n; ++i)
        words[i] = out[2 * i] | out[2 * i + 1] << 8;
    return words;
}

std::vector<unsigned char> Row(int n, int blue, int green, int red)
{
    std::vector<unsigned char> row;
    for (int i = 0; i < n; ++i)
        row.insert(row.end(), {static_cast<unsigned char>(blue), static_cast<unsigned char>(green),
                               static_cast<unsigned char>(red)});
    return row;
}

// The cells out of 64 at which a channel value is rounded up: four more for
// each level of its low bits, all of them at the top level, none at or above
// the limit.
int RaisedCellsByLevel(int level, int value, int limit)
{
    if (value >= limit)
        return 0;
    return level == 15 ? 64 : 4 * level;
}

TEST(PackRow, EveryChannelValueAtEveryCellFollowsTheDitherRule)
{
    for (const WordFormat& format : wordFormats) {
        for (int channel = Blue; channel <= Red; ++channel) {
            const bool sixBits = format.width[channel] == 6;
            const int plainShift = sixBits ? 2 : 3;
            for (int value = 0; value < 256; ++value) {
                int channelValues[3] = {0, 0, 0};
                channelValues[channel] = value;
                const std::vector<unsigned char> row =
                    Row(8, channelValues[Blue], channelValues[Green], channelValues[Red]);
                int raisedCells = 0;
                for (int y = 0; y < 8; ++y) {
                    const std::vector<unsigned> words = Pack(format, y, 0, row);
                    for (int x = 0; x < 8; ++x) {
                        const int field = FieldOf(format, words[x], channel);
                        ASSERT_EQ(field, ExpectedField(format, channel, value, x, y))
                            << format.name << " " << channelName[channel] << " " << value << " at x "
                            << x << " y " << y;
                        ASSERT_EQ(words[x] & ~(((1u << format.width[channel]) - 1) << format.shift[channel]), 0u)
                            << format.name << " " << channelName[channel] << " " << value
                            << ": other fields or bit 15 set, word " << std::hex << words[x];
                        raisedCells += field != value >> plainShift;
                    }
                }
                const int level = sixBits ? TestLevel6(value) : TestLevel5(value);
                EXPECT_EQ(raisedCells, RaisedCellsByLevel(level, value, sixBits ? 251 : 247))
                    << format.name << " " << channelName[channel] << " " << value;
            }
        }
    }
}

TEST(PackRow, ChannelsAreDitheredIndependently)
{
    for (const WordFormat& format : wordFormats) {
        for (int value = 0; value < 256; ++value) {
            const int channelValues[3] = {value, (value * 7 + 3) & 255, (value * 13 + 250) & 255};
            const std::vector<unsigned char> row =
                Row(8, channelValues[Blue], channelValues[Green], channelValues[Red]);
            for (int y = 0; y < 8; ++y) {
                const std::vector<unsigned> words = Pack(format, y, 0, row);
                for (int x = 0; x < 8; ++x) {
                    for (int channel = Blue; channel <= Red; ++channel) {
                        ASSERT_EQ(FieldOf(format, words[x], channel),
                                  ExpectedField(format, channel, channelValues[channel], x, y))
                            << format.name << " " << channelName[channel] << " of (" << channelValues[Red]
                            << ", " << channelValues[Green] << ", " << channelValues[Blue] << ") at x " << x
                            << " y " << y;
                    }
                }
            }
        }
    }
}

TEST(PackRow, CellIsChosenByTargetColumnAndRowModEight)
{
    std::vector<unsigned char> row;
    for (int i = 0; i < 21; ++i)
        row.insert(row.end(), {static_cast<unsigned char>(i * 37 + 1), static_cast<unsigned char>(i * 11 + 2),
                               static_cast<unsigned char>(i * 29 + 5)});
    const int columns[] = {0, 3, 8, 13, 1001};
    const int rows[] = {0, 5, 8, 13, 1003};
    for (const WordFormat& format : wordFormats) {
        for (int x0 : columns) {
            for (int y : rows) {
                const std::vector<unsigned> words = Pack(format, y, x0, row);
                for (int i = 0; i < 21; ++i) {
                    for (int channel = Blue; channel <= Red; ++channel) {
                        EXPECT_EQ(FieldOf(format, words[i], channel),
                                  ExpectedField(format, channel, row[3 * i + channel], x0 + i, y))
                            << format.name << " " << channelName[channel] << " pixel " << i << " x0 " << x0
                            << " y " << y;
                    }
                }
            }
        }
    }
}

TEST(PackRow, CountsOfRaisedCellsAndStrictLimits)
{
    struct Case {
        int format;  // index into wordFormats
        int channel;
        int value;
        int raisedField;
        int plainField;
        int raisedCells;  // of the 64
    };
    const Case cases[] = {
        {0, Red, 246, 31, 30, 48},   {0, Green, 246, 31, 30, 48}, {0, Blue, 246, 31, 30, 48},
        {1, Red, 246, 31, 30, 48},   {1, Blue, 246, 31, 30, 48},  {0, Red, 247, 0, 30, 0},
        {0, Green, 247, 0, 30, 0},   {1, Blue, 247, 0, 30, 0},    {0, Red, 248, 0, 31, 0},
        {0, Blue, 255, 0, 31, 0},    {1, Red, 255, 0, 31, 0},     {0, Green, 250, 0, 31, 0},
        {1, Green, 250, 63, 62, 36}, {1, Green, 251, 0, 62, 0},   {1, Green, 255, 0, 63, 0},
        {1, Green, 246, 62, 61, 36}, {1, Green, 3, 1, 0, 64},     {1, Green, 0, 0, 0, 0},
        {0, Red, 7, 1, 0, 64},       {0, Red, 239, 30, 29, 64},   {0, Red, 0, 0, 0, 0},
        {0, Red, 4, 1, 0, 32},       {1, Green, 249, 63, 62, 20},
    };
    for (const Case& c : cases) {
        const WordFormat& format = wordFormats[c.format];
        int channelValues[3] = {0, 0, 0};
        channelValues[c.channel] = c.value;
        const std::vector<unsigned char> row = Row(8, channelValues[Blue], channelValues[Green], channelValues[Red]);
        int raised = 0;
        for (int y = 0; y < 8; ++y) {
            const std::vector<unsigned> words = Pack(format, y, 0, row);
            for (int x = 0; x < 8; ++x) {
                const int field = FieldOf(format, words[x], c.channel);
                if (field == c.raisedField && c.raisedCells > 0)
                    ++raised;
                else
                    EXPECT_EQ(field, c.plainField) << format.name << " " << channelName[c.channel] << " "
                                                   << c.value << " at x " << x << " y " << y;
            }
        }
        EXPECT_EQ(raised, c.raisedCells) << format.name << " " << channelName[c.channel] << " " << c.value;
    }
}

TEST(PackRow, WhiteAndBlack)
{
    struct Case {
        int format;
        int value;
        unsigned word;
    };
    const Case cases[] = {{0, 255, 0x7FFF}, {1, 255, 0xFFFF}, {0, 0, 0}, {1, 0, 0}};
    for (const Case& c : cases) {
        const std::vector<unsigned char> row = Row(8, c.value, c.value, c.value);
        for (int y = 0; y < 8; ++y) {
            const std::vector<unsigned> words = Pack(wordFormats[c.format], y, 0, row);
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(words[x], c.word) << wordFormats[c.format].name << " " << c.value << " at x " << x
                                            << " y " << y;
        }
    }
}

// Cells worked out by hand from the dither rule, so that the rule's copy in
// dither_rule.h is not the only reference. For each channel: the level of its
// low bits, that level's row byte at y mod 8 and its bit x mod 8, then the value
// raised or not, and its field.
TEST(PackRow, HandWorkedCells)
{
    struct Case {
        int format;  // index into wordFormats
        int x, y;
        int blue, green, red;
        unsigned word;
    };
    const Case cases[] = {
        // 5-6-5 at (5, 2), bit 5 of row byte 2:
        //   red 100: low bits 4, level 8, AA has bit 5: 108, field 13
        //   green 6: low bits 2, level 9, AA has bit 5: 10, field 2
        //   blue 13: low bits 5, level 10, AA has bit 5: 21, field 2
        //   13 << 11 | 2 << 5 | 2 = 0x6842
        {1, 5, 2, 13, 6, 100, 0x6842},
        // 5-5-5 at (3, 4), bit 3 of row byte 4:
        //   red 247: not below 247, never raised: field 30
        //   green 250: low bits 2, level 4, AA has bit 3, but not below 247: field 31
        //   blue 1: low bits 1, level 2, 88 has bit 3: 9, field 1
        //   30 << 10 | 31 << 5 | 1 = 0x7BE1
        {0, 3, 4, 1, 250, 247, 0x7BE1},
        // 5-5-5, every channel 1 (low bits 1, level 2, whose row byte 6 is 22):
        //   at (1, 6) bit 1 is set: 9, field 1 each: 1 << 10 | 1 << 5 | 1 = 0x0421
        //   at (7, 6) bit 7 is clear: field 0 each
        {0, 1, 6, 1, 1, 1, 0x0421},
        {0, 7, 6, 1, 1, 1, 0x0000},
        // 5-6-5 green 250 (low bits 2, level 9, whose row byte 1 is 55):
        //   at (0, 1) bit 0 is set: 254, field 63: 63 << 5 = 0x07E0
        //   at (1, 1) bit 1 is clear: field 62: 62 << 5 = 0x07C0
        {1, 0, 1, 0, 250, 0, 0x07E0},
        {1, 1, 1, 0, 250, 0, 0x07C0},
        // 5-6-5 at (13, 11), the cell (5, 3): bit 5 of row byte 3:
        //   red 246: low bits 6, level 12, FF: 254, field 31
        //   green 3: low bits 3, level 15, FF: 7, field 1
        //   blue 7: low bits 7, level 15, FF: 15, field 1
        //   31 << 11 | 1 << 5 | 1 = 0xF821
        {1, 13, 11, 7, 3, 246, 0xF821},
        // 5-5-5 at (6, 7), bit 6 of row byte 7; low bits 4, level 8 in each
        // channel, and 55 has bit 6:
        //   red 20: 28, field 3; green 12: 20, field 2; blue 4: 12, field 1
        //   3 << 10 | 2 << 5 | 1 = 0x0C41
        {0, 6, 7, 4, 12, 20, 0x0C41},
        // 5-6-5 at (0, 1), bit 0 of row byte 1:
        //   red 3: low bits 3, level 6, 44 lacks bit 0: field 0
        //   green 1: low bits 1, level 5, 44 lacks bit 0: field 0
        //   blue 5: low bits 5, level 10, 77 has bit 0: 13, field 1
        {1, 0, 1, 5, 1, 3, 0x0001},
    };
    for (const Case& c : cases) {
        const std::vector<unsigned> words = Pack(wordFormats[c.format], c.y, c.x, Row(1, c.blue, c.green, c.red));
        EXPECT_EQ(words[0], c.word) << wordFormats[c.format].name << " (" << c.red << ", " << c.green << ", "
                                    << c.blue << ") at x " << c.x << " y " << c.y << ": got " << std::hex
                                    << words[0] << ", want " << c.word;
    }
}

TEST(PackRow, RedFourAlternatesWithColumnAndRow)
{
    const std::vector<unsigned char> row = Row(16, 0, 0, 4);
    for (const WordFormat& format : wordFormats) {
        for (int y = 0; y < 2; ++y) {
            const std::vector<unsigned> words = Pack(format, y, 0, row);
            for (int x = 0; x < 16; ++x) {
                const int expected = (x % 2 == 1) == (y == 0) ? 1 : 0;
                EXPECT_EQ(words[x], unsigned(expected) << format.shift[Red])
                    << format.name << " x " << x << " y " << y;
            }
        }
    }
}

TEST(PackRow, EmptyRowWritesNothing)
{
    for (const WordFormat& format : wordFormats)
        EXPECT_TRUE(Pack(format, 0, 0, {}).empty());
}

std::vector<unsigned char> VariedRow(int n)
{
    std::vector<unsigned char> row;
    for (int i = 0; i < n; ++i)
        row.insert(row.end(), {static_cast<unsigned char>(0x10 + i), static_cast<unsigned char>(0x40 + i),
                               static_cast<unsigned char>(0x90 + i)});
    return row;
}

TEST(PlaceRow, UsualOffsetsCopyTheRowUnchanged)
{
    const std::vector<unsigned char> row = VariedRow(7);
    std::vector<unsigned char> out(row.size() + 6, untouched);
    PlaceRow24(7, row.data(), out.data(), 2, 1, 0);
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + row.size()), row);
    for (size_t k = row.size(); k < out.size(); ++k)
        EXPECT_EQ(out[k], untouched) << "byte " << k;
}

TEST(PlaceRow, ChannelsGoToTheirOffsets)
{
    // Each layout spells a placed pixel: 'b', 'g', 'r' for the byte that gets
    // that channel, '.' for a byte left alone; with shared offsets the channel
    // written last (red, green, blue in that order) is the one that stays.
    struct Case {
        int red, green, blue;
        const char* layout;  // the four bytes of a 32-bit pixel; the first three for 24 bits
    };
    const Case cases[] = {
        {2, 1, 0, "bgr."}, {0, 1, 2, "rgb."}, {1, 2, 0, "brg."}, {2, 0, 1, "gbr."},
        {0, 0, 0, "b..."}, {1, 1, 2, ".gb."}, {2, 2, 2, "..b."},
    };
    const int n = 6;
    const std::vector<unsigned char> row = VariedRow(n);
    for (const Case& c : cases) {
        for (int stride : {3, 4}) {
            std::vector<unsigned char> out(n * stride + 8, untouched);
            if (stride == 3)
                PlaceRow24(n, row.data(), out.data(), c.red, c.green, c.blue);
            else
                PlaceRow32(n, row.data(), out.data(), c.red, c.green, c.blue);
            for (size_t k = 0; k < out.size(); ++k) {
                const size_t i = k / stride;
                const char spelled = i < size_t(n) ? c.layout[k % stride] : '.';
                const int expected = spelled == 'b'   ? row[3 * i + Blue]
                                     : spelled == 'g' ? row[3 * i + Green]
                                     : spelled == 'r' ? row[3 * i + Red]
                                                      : untouched;
                EXPECT_EQ(out[k], expected) << stride * 8 << " bits, offsets " << c.red << c.green << c.blue
                                            << ", byte " << k;
            }
        }
    }
}

}  // namespace
