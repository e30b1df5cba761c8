// The host's TIFF strip compressors, natively under the sanitizers: pages of
// an uncompressed TIFF (made here by the test's own writer) are rewritten
// with each compression by RecompressTiffPages, and read back by Debian's
// own readers (Pillow, and libtiff's tiffinfo -D for every strip), which
// must find the same pixels and the layout asked for. And the choice of
// each output page's compression from its input page's.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/containers/tiff_compression.h"
#include "host/containers/tiff_recompress.h"
#include "host/containers/tiff_strips.h"

namespace {

// A page as the test holds it: 8-bit samples as stored, or for a bilevel
// page one byte a pixel, 0 black and 255 white, packed by the writer below
// as its photometric says.
struct TestPage {
    // A grey or bilevel page has one sample a pixel, RGB three and RGBA four. The photometric is
    // TIFF's: 0 for white stored as zero, 1 for black stored as zero, 2 for RGB.
    uint32_t width, height, samples, bits, photometric;
    // Row by row with the samples of a pixel side by side and no padding, so the vector compares
    // directly with the raw bytes the reader writes out.
    std::vector<uint8_t> pixels;
};

// Appends the low 16 bits of the value in the file's byte order; higher bits are dropped, so
// callers must pass values that fit.
void Put16(std::string* file, uint32_t value, int bigEndian)
{
    // The pair is held least significant byte first, which is the little-endian order, and is
    // swapped for big-endian. The char casts are needed because braces reject a narrowing
    // conversion.
    const char bytes[2] = {char(value & 0xFF), char(value >> 8 & 0xFF)};
    *file += bigEndian ? std::string{bytes[1], bytes[0]} : std::string(bytes, 2);
}

void Put32(std::string* file, uint32_t value, int bigEndian)
{
    // The shift picks which byte comes next: for 0x01020304, big-endian starts with a shift of 24
    // and writes 01 first, little-endian starts with 0 and writes 04 first.
    for (int i = 0; i < 4; ++i)
        *file += char(value >> (8 * (bigEndian ? 3 - i : i)) & 0xFF);
}

// Gives a page's rows as the strip stores them: 8-bit samples unchanged, bilevel pixels packed
// eight to a byte with the leftmost in the high bit.
std::string PackedRows(const TestPage& page)
{
    if (page.bits == 8)
        return std::string(page.pixels.begin(), page.pixels.end());
    // Each row starts on a byte of its own, as TIFF requires. A width of 203 takes 26 bytes, the
    // last one holding three pixels and five zero bits of padding.
    const size_t rowBytes = (page.width + 7) / 8;
    std::string rows(rowBytes * page.height, '\0');
    for (uint32_t y = 0; y < page.height; ++y)
        for (uint32_t x = 0; x < page.width; ++x) {
            // A bit is set for white under photometric 1 and for black under photometric 0. With
            // photometric 0, a black pixel at x = 10 sets 0x80 >> 2 = 0x20 in the row's second
            // byte.
            const int white = page.pixels[size_t(y) * page.width + x] != 0;
            if (white == (page.photometric == 1))
                rows[y * rowBytes + x / 8] = char(rows[y * rowBytes + x / 8] | 0x80 >> (x % 8));
        }
    return rows;
}

// An uncompressed TIFF of these pages, each in one strip as the imaging
// component's encoder writes them, the pixels before each directory.
std::string UncompressedTiff(const std::vector<TestPage>& pages, int bigEndian)
{
    std::string file = bigEndian ? "MM" : "II";
    Put16(&file, 42, bigEndian);
    // Where the offset of the next directory has to be written once it is known: first the
    // header's field at byte 4, later the last four bytes of the directory before.
    size_t linkAt = file.size();
    Put32(&file, 0, bigEndian);
    for (const TestPage& page : pages) {
        const std::string rows = PackedRows(page);
        const uint32_t stripAt = uint32_t(file.size());
        file += rows;
        // A TIFF directory must begin at an even offset. The pad byte is not part of the strip,
        // whose byte count comes from rows.size() below.
        if (file.size() % 2)
            file += '\0';
        // The bit depths are written out of line for every page, but the directory points to them
        // only when there are more than two samples. At two bytes each they keep the directory's
        // offset even.
        const uint32_t bitsAt = uint32_t(file.size());
        for (uint32_t i = 0; i < page.samples; ++i)
            Put16(&file, page.bits, bigEndian);
        const uint32_t ifdAt = uint32_t(file.size());
        // Type 3 is a 16-bit SHORT and type 4 a 32-bit LONG. The value is either the number itself
        // or, where it does not fit in four bytes, its offset in the file.
        struct Field {
            uint32_t tag, type, count, value;
        };
        // The tags must ascend, as TIFF asks of a directory. RowsPerStrip (278) is left out, which
        // means one strip for the whole page. The test of broken files patches tag 279 by its
        // place as the eighth entry, so a field added before it would move that patch.
        std::vector<Field> fields = {{256, 4, 1, page.width},
                                     {257, 4, 1, page.height},
                                     {258, 3, page.samples, page.samples > 2 ? bitsAt : page.bits},
                                     {259, 3, 1, 1},
                                     {262, 3, 1, page.photometric},
                                     {273, 4, 1, stripAt},
                                     {277, 3, 1, page.samples},
                                     {279, 4, 1, uint32_t(rows.size())},
                                     {284, 3, 1, 1}};
        // Tag 338 is higher than the others, so appending it keeps the order.
        if (page.samples == 4)
            fields.push_back({338, 3, 1, 2});  // unassociated alpha
        Put16(&file, uint32_t(fields.size()), bigEndian);
        for (const Field& field : fields) {
            Put16(&file, field.tag, bigEndian);
            Put16(&file, field.type, bigEndian);
            Put32(&file, field.count, bigEndian);
            // A short value sits at the start of the four-byte field whatever the byte order. In a
            // big-endian file 3 must be 00 03 00 00, while Put32 would write 00 00 00 03, which
            // reads back as 0.
            if (field.type == 3 && field.count == 1) {
                Put16(&file, field.value, bigEndian);
                Put16(&file, 0, bigEndian);
            } else if (field.type == 3 && field.count == 2) {
                Put16(&file, field.value, bigEndian);
                Put16(&file, field.value, bigEndian);
            } else {
                Put32(&file, field.value, bigEndian);
            }
        }
        std::string link;
        Put32(&link, ifdAt, bigEndian);
        // Four bytes replace four, so the offsets already recorded stay right.
        file.replace(linkAt, 4, link);
        linkAt = file.size();
        // A zero link ends the chain of directories; it stays zero unless another page follows and
        // overwrites it.
        Put32(&file, 0, bigEndian);
    }
    return file;
}

// Makes an 8-bit page of either random bytes or a gradient with bumps. In the gradient, the sample
// at x = 2, y = 1, s = 1 is 6 + 5 + 70 = 81, or 121 when the draw adds 40; sums past 255 wrap.
TestPage Eight(uint32_t width, uint32_t height, uint32_t samples, int noise)
{
    TestPage page = {width, height, samples, 8, samples >= 3 ? 2u : 1u, {}};
    // The seed depends on the size alone, and the standard fixes this generator's sequence, so a
    // failing case gives the same pixels on the next run.
    std::mt19937 random(width * 7 + height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t s = 0; s < samples; ++s)
                page.pixels.push_back(noise ? uint8_t(random())
                                            : uint8_t((x * 3 + y * 5 + s * 70 + (random() % 9 == 0 ? 40 : 0)) & 0xFF));
    return page;
}

// Bilevel pictures: a fax-like one (bars and specks), noise, one whose rows
// start with a white run of every length from 0 to the width (and end in a
// black one of every length), in an order that puts each row far from the
// one above, and one of whole white and whole black rows longer than any
// one run code.
enum BilevelKind { Fax, BilevelNoise, EveryRun, LongRows };

TestPage Bilevel(BilevelKind kind, uint32_t width, uint32_t height, uint32_t photometric)
{
    TestPage page = {width, height, 1, 1, photometric, {}};
    std::mt19937 random(width + height * 3);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            int black = 0;
            switch (kind) {
            case Fax:
                // Bars seven pixels wide and five rows high, one in three along a row and stepping
                // sideways from band to band, with about one in twenty of the remaining pixels
                // turned black.
                black = (x / 7 + y / 5) % 3 == 0 || random() % 20 == 0;
                break;
            case BilevelNoise:
                black = random() % 2;
                break;
            case EveryRun:
                // The white run is (y * 997) mod (width + 1) long. At width 2700 the modulus is
                // 2701, which shares no factor with 997, so 2701 rows give each length from 0 to
                // 2700 once: row 1 has 997 white pixels, row 3 has 2991 - 2701 = 290. The width
                // and height of these cases must therefore change together.
                black = x >= (y * 997) % (width + 1);
                break;
            case LongRows:
                // Of seven rows, 1 and 4 are black. CCITT's longest run code stands for 2560
                // pixels, so a row of 6000 needs several: 2560 + 2560 + 832 + 48.
                black = y % 3 == 1;
                break;
            }
            page.pixels.push_back(black ? 0 : 255);
        }
    return page;
}

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, which then
// shows up as differing pixels.
std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the readers found: a line a page, and each page's pixels.
struct ReadBack {
    // Entry i of the lines and entry i of the pixels describe the same page.
    std::vector<std::string> lines;
    std::vector<std::string> pixels;
    // Anything the reader printed that is not a page line, and its output if it failed; empty when
    // it found nothing to object to.
    std::string complaints;
};

// Writes the file to the test's temporary directory, runs the reader script on it and gathers what
// it prints and the raw pixel files it leaves, removing them afterwards. The name becomes part of
// a file name and of a single-quoted shell word, so it must hold no slash or quote.
ReadBack ReadWithLibtiff(const Bytes& file, const std::string& name)
{
    const std::string path = testing::TempDir() + "tiff_strips_" + name + ".tif";
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the reader starts.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    // The macro must expand to a string literal, as it is joined to its neighbours by the
    // compiler. The path is passed twice: as the file to read and as the prefix of the pixel
    // files. Error output is merged in so that the readers' warnings end up among the complaints.
    const std::string command = "/usr/bin/python3 " ZQ_TIFF_READ_BACK " '" + path + "' '" + path + "' 2>&1";
    ReadBack read;
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    for (size_t got; pipe && (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    // The order of the test matters: pclose is not reached when popen gave no pipe. A nonzero exit
    // status counts as a complaint even if page lines were printed.
    if (pipe == nullptr || pclose(pipe) != 0)
        read.complaints = "the reader failed: " + output;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, 5, "page ") == 0) {
            // The count of lines so far is this page's index, so the name must be built before the
            // line is added: the first page's pixels are in the path followed by ".0".
            const std::string raw = path + "." + std::to_string(read.lines.size());
            read.pixels.push_back(FileText(raw));
            std::remove(raw.c_str());
            read.lines.push_back(line);
        } else {
            read.complaints += line + "\n";
        }
    }
    std::remove(path.c_str());
    return read;
}

// The line the reader prints for a page of this layout; rowsPerStrip 0 for
// a page that names none, in one strip.
std::string Line(size_t index, const TestPage& page, const TiffPageTarget& target, uint32_t rowsPerStrip)
{
    // Rounds up, as the last strip may be shorter: 200 rows in strips of 85 make (200 + 84) / 85 =
    // 3 strips.
    const uint32_t strips = rowsPerStrip == 0 ? 1 : (page.height + rowsPerStrip - 1) / rowsPerStrip;
    // A bilevel page may be turned to the target's photometric, but an 8-bit page keeps its own,
    // and the target's is ignored for it.
    const uint32_t photometric = page.bits == 1 ? target.photometric : page.photometric;
    // The order is index, width, height, compression, predictor, photometric, bits, samples, rows
    // per strip, strips, T4 options, with -1 for a tag the page lacks. It is compared as a whole
    // string, so it must change together with what the reader script prints.
    return "page " + std::to_string(index) + " " + std::to_string(page.width) + " " + std::to_string(page.height) +
           " " + std::to_string(target.compression) + " " + std::to_string(target.predictor) + " " +
           std::to_string(photometric) + " " + std::to_string(page.bits) + " " + std::to_string(page.samples) +
           " " + (rowsPerStrip == 0 ? std::string("-1") : std::to_string(rowsPerStrip)) + " " +
           std::to_string(strips) + " " +
           (target.compression == TiffCcittGroup3 ? std::to_string(target.t4Options) : std::string("-1"));
}

uint32_t ExpectedRowsPerStrip(const TestPage& page)
{
    // Bits are rounded up to whole bytes, as PackedRows does; the width must not be zero, or the
    // division below would be by zero.
    const size_t rowBytes = (size_t(page.width) * page.samples * page.bits + 7) / 8;
    // As many whole rows as fit in 64 KiB, but at least one and no more than the page has. RGB
    // rows of 256 pixels take 768 bytes, giving 85 rows; rows of 30000 take 90000 bytes, giving 0,
    // raised to 1; 37 by 23 pixels would allow 590, cut to 23.
    return uint32_t(std::min<size_t>(std::max<size_t>(65536 / rowBytes, 1), page.height));
}

struct StripCase {
    // Also names the temporary file, and a name containing "noise" exempts the case from the check
    // that the file got smaller.
    const char* name;
    TestPage page;
    TiffPageTarget target;
};

TEST(TiffStrips, EachCompressionReadsBackAsThePixels)
{
    // The members are compression, predictor, T4 options and photometric. Predictor 2 stores each
    // sample as its difference from the same sample of the pixel to the left; 1 stores it as it
    // is.
    const TiffPageTarget lzw = {TiffLzw, 1, 0, 0}, lzwDifferenced = {TiffLzw, 2, 0, 0};
    const TiffPageTarget deflate = {TiffDeflate, 1, 0, 0}, deflateDifferenced = {TiffDeflate, 2, 0, 0};
    const TiffPageTarget packBits = {TiffPackBits, 1, 0, 0};
    const StripCase cases[] = {
        {"rgb_lzw", Eight(37, 23, 3, 0), lzw},
        {"rgb_lzw_differenced", Eight(37, 23, 3, 0), lzwDifferenced},
        {"rgb_deflate", Eight(37, 23, 3, 0), deflate},
        {"rgb_deflate_differenced", Eight(37, 23, 3, 0), deflateDifferenced},
        {"rgb_packbits", Eight(37, 23, 3, 0), packBits},
        {"rgba_lzw_differenced", Eight(29, 17, 4, 0), lzwDifferenced},
        {"rgba_packbits", Eight(29, 17, 4, 0), packBits},
        {"grey_lzw_differenced", Eight(41, 19, 1, 0), lzwDifferenced},
        {"grey_deflate_differenced", Eight(41, 19, 1, 0), deflateDifferenced},
        {"grey_packbits", Eight(41, 19, 1, 0), packBits},
        // Incompressible: LZW's codes grow to 12 bits and the table is
        // cleared many times in each strip.
        {"rgb_noise_lzw", Eight(256, 200, 3, 1), lzw},
        {"grey_noise_lzw_differenced", Eight(300, 250, 1, 1), lzwDifferenced},
        {"rgb_noise_packbits", Eight(256, 90, 3, 1), packBits},
        {"rgb_noise_deflate", Eight(256, 90, 3, 1), deflate},
        // Rows longer than a strip's 64 KiB: strips of one row each.
        {"wide_rgb_lzw_differenced", Eight(30000, 3, 3, 0), lzwDifferenced},
        {"wide_rgb_noise_packbits", Eight(30000, 2, 3, 1), packBits},
        // Rows of one pixel, and a picture of one.
        {"column_grey_lzw_differenced", Eight(1, 70, 1, 0), lzwDifferenced},
        {"column_rgb_packbits", Eight(1, 70, 3, 0), packBits},
        {"pixel_rgb_deflate_differenced", Eight(1, 1, 3, 0), deflateDifferenced},
        {"pixel_rgb_lzw", Eight(1, 1, 3, 0), lzw},
        // Bilevel pages in every CCITT coding, each photometric.
        {"fax_g4", Bilevel(Fax, 203, 97, 0), {TiffCcittGroup4, 1, 0, 0}},
        {"fax_g4_black_is_zero", Bilevel(Fax, 203, 97, 1), {TiffCcittGroup4, 1, 0, 1}},
        {"fax_g3", Bilevel(Fax, 203, 97, 0), {TiffCcittGroup3, 1, 0, 0}},
        {"fax_g3_2d", Bilevel(Fax, 203, 97, 0), {TiffCcittGroup3, 1, 1, 0}},
        {"fax_modified_huffman", Bilevel(Fax, 203, 97, 0), {TiffCcittRle, 1, 0, 0}},
        {"noise_g4", Bilevel(BilevelNoise, 301, 64, 0), {TiffCcittGroup4, 1, 0, 0}},
        {"noise_g3_2d", Bilevel(BilevelNoise, 301, 64, 1), {TiffCcittGroup3, 1, 1, 1}},
        {"every_run_g4", Bilevel(EveryRun, 2700, 2701, 0), {TiffCcittGroup4, 1, 0, 0}},
        {"every_run_g3", Bilevel(EveryRun, 2700, 2701, 0), {TiffCcittGroup3, 1, 0, 0}},
        {"every_run_g3_2d", Bilevel(EveryRun, 2700, 2701, 1), {TiffCcittGroup3, 1, 1, 1}},
        {"every_run_modified_huffman", Bilevel(EveryRun, 2700, 2701, 0), {TiffCcittRle, 1, 0, 0}},
        {"long_rows_g4", Bilevel(LongRows, 6000, 7, 0), {TiffCcittGroup4, 1, 0, 0}},
        {"long_rows_g3", Bilevel(LongRows, 6000, 7, 0), {TiffCcittGroup3, 1, 0, 0}},
        {"column_g4", Bilevel(Fax, 1, 60, 0), {TiffCcittGroup4, 1, 0, 0}},
        {"column_g3_2d", Bilevel(Fax, 1, 60, 0), {TiffCcittGroup3, 1, 1, 0}},
        // Bilevel pages in the other compressions, and one only turned to
        // the other photometric.
        {"fax_lzw", Bilevel(Fax, 203, 97, 0), {TiffLzw, 1, 0, 0}},
        {"fax_packbits", Bilevel(Fax, 203, 97, 1), {TiffPackBits, 1, 0, 1}},
        {"fax_deflate", Bilevel(Fax, 203, 97, 0), {TiffDeflate, 1, 0, 0}},
        {"fax_uncompressed_white_is_zero", Bilevel(Fax, 203, 97, 1), {TiffUncompressed, 1, 0, 0}},
    };
    // The byte order changes only the directories: the cases take turns.
    int bigEndian = 0;
    for (const StripCase& test : cases) {
        // Flipped before use, so the first case is big-endian. A case inserted in the table swaps
        // the byte order, and the file name's ending, of those after it.
        bigEndian = !bigEndian;
        const std::string name = std::string(test.name) + (bigEndian ? "_mm" : "_ii");
        const std::string encoded = UncompressedTiff({test.page}, bigEndian);
        Bytes rewritten;
        std::vector<uint32_t> stored;
        ASSERT_TRUE(RecompressTiffPages(ByteSpan{reinterpret_cast<const uint8_t*>(encoded.data()), encoded.size()},
                                        {test.target}, &rewritten, &stored))
            << name;
        ASSERT_FALSE(rewritten.empty()) << name;
        EXPECT_EQ(stored, std::vector<uint32_t>{test.target.compression}) << name;
        const ReadBack read = ReadWithLibtiff(rewritten, name);
        EXPECT_EQ(read.complaints, "") << name;
        ASSERT_EQ(read.lines.size(), 1u) << name << "\n" << read.complaints;
        EXPECT_EQ(read.lines[0], Line(0, test.page, test.target, ExpectedRowsPerStrip(test.page))) << name;
        // Compared inside EXPECT_TRUE so that a mismatch does not print both pixel strings, which
        // run to millions of bytes for the largest pages.
        EXPECT_TRUE(read.pixels[0] == std::string(test.page.pixels.begin(), test.page.pixels.end()))
            << name << ": the pixels differ";
        // Patterns shrink, but noise need not, nor PackBits but on runs of equal bytes.
        const int patterned = std::string(test.name).find("noise") == std::string::npos;
        // The limit of 1000 counts samples, or bilevel pixels at a byte each, not stored bytes. It
        // leaves out the tiny pages, such as a column of 70 pixels, where directories and code
        // tables can outweigh what compression saves.
        if (test.target.compression != TiffUncompressed && test.target.compression != TiffPackBits &&
            test.page.pixels.size() > 1000 && patterned) {
            EXPECT_LT(rewritten.size(), encoded.size()) << name << ": not smaller than uncompressed";
        }
    }
}

TEST(TiffStrips, PagesOfAFileAreEachRewrittenOrKept)
{
    // Mixed pages, as a four-page input makes them: one kept uncompressed,
    // which is copied as it was, between rewritten ones.
    const std::vector<TestPage> pages = {Eight(40, 30, 3, 0), Bilevel(Fax, 77, 50, 0), Eight(33, 20, 1, 0),
                                         Eight(20, 10, 4, 0)};
    const std::vector<TiffPageTarget> targets = {
        {TiffLzw, 2, 0, 0}, {TiffCcittGroup4, 1, 0, 0}, {TiffUncompressed, 1, 0, 0}, {TiffDeflate, 2, 0, 0}};
    for (int bigEndian = 0; bigEndian < 2; ++bigEndian) {
        const std::string encoded = UncompressedTiff(pages, bigEndian);
        const ByteSpan span = {reinterpret_cast<const uint8_t*>(encoded.data()), encoded.size()};
        Bytes rewritten;
        std::vector<uint32_t> stored;
        ASSERT_TRUE(RecompressTiffPages(span, targets, &rewritten, &stored));
        EXPECT_EQ(stored, (std::vector<uint32_t>{TiffLzw, TiffCcittGroup4, TiffUncompressed, TiffDeflate}));
        const ReadBack read = ReadWithLibtiff(rewritten, bigEndian ? "mixed_mm" : "mixed_ii");
        EXPECT_EQ(read.complaints, "");
        ASSERT_EQ(read.lines.size(), pages.size()) << read.complaints;
        for (size_t i = 0; i < pages.size(); ++i) {
            // The page kept is as the encoder wrote it, naming no RowsPerStrip.
            const uint32_t rows = targets[i].compression == TiffUncompressed ? 0 : ExpectedRowsPerStrip(pages[i]);
            EXPECT_EQ(read.lines[i], Line(i, pages[i], targets[i], rows)) << "page " << i;
            EXPECT_TRUE(read.pixels[i] == std::string(pages[i].pixels.begin(), pages[i].pixels.end()))
                << "page " << i << ": the pixels differ";
        }

        // Nothing to do: the encoder's file stands.
        const std::vector<TiffPageTarget> asTheyAre(pages.size(), TiffPageTarget{TiffUncompressed, 1, 0, 0});
        std::vector<TiffPageTarget> kept = asTheyAre;
        // Page 1 was written with photometric 0, and a target naming the other one would ask for
        // its bits to be turned. The remaining pages have photometric 1 or 2 against a target of
        // 0, and still nothing is to be rewritten: the field counts for bilevel pages alone.
        kept[1].photometric = 0;
        ASSERT_TRUE(RecompressTiffPages(span, kept, &rewritten, &stored));
        // Success with an empty result means the input can be used unchanged. The variable still
        // holds the file from the call above, so this also checks that the call empties it.
        EXPECT_TRUE(rewritten.empty());
        EXPECT_EQ(stored, std::vector<uint32_t>(pages.size(), TiffUncompressed));
    }
}

TEST(TiffStrips, PagesTheEncoderCompressedAreKeptAsItWroteThem)
{
    // As an encoder that honours the compression asked for writes them: a
    // first pass compresses the second page, and the file is then rewritten
    // for its first page only.
    const std::vector<TestPage> pages = {Eight(40, 30, 3, 0), Eight(33, 20, 1, 0)};
    const std::string uncompressed = UncompressedTiff(pages, 0);
    Bytes encoded;
    std::vector<uint32_t> stored;
    // The first page is left uncompressed here, so that the second pass has one page to rewrite
    // and one that already arrives as LZW.
    ASSERT_TRUE(RecompressTiffPages({reinterpret_cast<const uint8_t*>(uncompressed.data()), uncompressed.size()},
                                    {{TiffUncompressed, 1, 0, 0}, {TiffLzw, 2, 0, 0}}, &encoded, &stored));
    struct KeptCase {
        const char* name;
        TiffPageTarget second;  // what the second page is asked to become
    };
    const KeptCase cases[] = {{"as asked", {TiffLzw, 2, 0, 0}}, {"asked otherwise", {TiffPackBits, 1, 0, 0}}};
    for (const KeptCase& test : cases) {
        Bytes rewritten;
        ASSERT_TRUE(RecompressTiffPages(SpanOf(encoded), {{TiffDeflate, 2, 0, 0}, test.second}, &rewritten, &stored))
            << test.name;
        // What is reported is the compression the page really has: asked for PackBits, the second
        // page is still LZW, because a page that arrives compressed is copied and not encoded
        // again.
        EXPECT_EQ(stored, (std::vector<uint32_t>{TiffDeflate, TiffLzw})) << test.name;
        const ReadBack read = ReadWithLibtiff(rewritten, "kept");
        EXPECT_EQ(read.complaints, "") << test.name;
        ASSERT_EQ(read.lines.size(), 2u) << test.name;
        EXPECT_EQ(read.lines[0], Line(0, pages[0], {TiffDeflate, 2, 0, 0}, ExpectedRowsPerStrip(pages[0])))
            << test.name;
        EXPECT_EQ(read.lines[1], Line(1, pages[1], {TiffLzw, 2, 0, 0}, ExpectedRowsPerStrip(pages[1])))
            << test.name;
        for (size_t i = 0; i < pages.size(); ++i)
            EXPECT_TRUE(read.pixels[i] == std::string(pages[i].pixels.begin(), pages[i].pixels.end()))
                << test.name << ", page " << i << ": the pixels differ";
    }
}

TEST(TiffStrips, AnEncoderFileWithoutItsPixelsIsRefused)
{
    struct Broken {
        const char* name;
        // The strip holds 37 * 23 * 3 = 2553 bytes, so a cut of all of them records a count of 0
        // and a cut of one records 2552. The pixel bytes themselves stay in the file.
        size_t cut;  // bytes of the strip's count taken off
        // How many targets are passed; the file has one page, so 2 asks for a page that is not
        // there.
        size_t pages;
    };
    const Broken cases[] = {{"empty strip", 37 * 23 * 3, 1}, {"short strip", 1, 1}, {"page missing", 0, 2}};
    for (const Broken& test : cases) {
        std::string encoded = UncompressedTiff({Eight(37, 23, 3, 0)}, 0);
        // The strip's byte count is the directory's eighth entry.
        const size_t ifdAt = size_t(uint8_t(encoded[4])) | size_t(uint8_t(encoded[5])) << 8 |
                             size_t(uint8_t(encoded[6])) << 16 | size_t(uint8_t(encoded[7])) << 24;
        // Skips the two-byte entry count, seven entries of 12 bytes, and the tag, type and count
        // of the eighth, which is 8 bytes more: 94 past the directory's start lies the value of
        // tag 279.
        const size_t countAt = ifdAt + 2 + 7 * 12 + 8;
        const uint32_t count = uint32_t(37 * 23 * 3 - test.cut);
        for (int i = 0; i < 4; ++i)
            encoded[countAt + i] = char(count >> (8 * i) & 0xFF);
        Bytes rewritten;
        std::vector<uint32_t> stored;
        // With uncompressed targets there is nothing to rewrite, yet the call must fail: the
        // pixels have to be checked before the file is passed as it stands.
        const std::vector<TiffPageTarget> targets(test.pages, TiffPageTarget{TiffUncompressed, 1, 0, 0});
        EXPECT_FALSE(RecompressTiffPages({reinterpret_cast<const uint8_t*>(encoded.data()), encoded.size()}, targets,
                                         &rewritten, &stored))
            << test.name;
        // The damaged strips are tried again with a target that needs the pixels read and encoded;
        // the missing page is tried once, above.
        if (test.cut != 0) {
            const std::vector<TiffPageTarget> lzw(test.pages, TiffPageTarget{TiffLzw, 1, 0, 0});
            EXPECT_FALSE(RecompressTiffPages({reinterpret_cast<const uint8_t*>(encoded.data()), encoded.size()}, lzw,
                                             &rewritten, &stored))
                << test.name << ", to LZW";
        }
    }
}

TiffLayout Input(uint32_t compression, uint32_t predictor, uint32_t bits, uint32_t samples, uint32_t photometric,
                 uint32_t t4Options = 0)
{
    // The leading 1 marks an input that is a TIFF, where the test below uses 0 for one that is
    // not. The T4 options come last among the parameters, so that they can default to 0, but
    // fourth in the layout.
    return TiffLayout{1, compression, predictor, t4Options, bits, samples, photometric};
}

struct ChoiceCase {
    const char* name;
    TiffLayout input;
    TiffPagePixels pixels;
    // 0 when no compression was asked for, and the input's own is then the one to keep.
    uint32_t asked;
    TiffPageTarget target;
    const char* reason;  // what the reason begins with; "" for none
};

TEST(TiffStrips, EachPageKeepsItsCompressionWhereItsPixelsAllow)
{
    const TiffLayout none = {0, 0, 0, 0, 0, 0, 0};
    // Some values change on the way: T4 options 5 keep just bit 0 (two-dimensional coding) and
    // become 1, while 4 becomes 0; predictor 3 becomes 2; and a bilevel page drops its predictor
    // to 1. Where the compression cannot be kept, the choice falls to LZW with differencing and
    // gives a reason.
    const ChoiceCase cases[] = {
        {"not a TIFF", none, TiffColourPixels, 0, {TiffLzw, 2, 0, 0}, ""},
        {"not a TIFF, grey", none, TiffGreyPixels, 0, {TiffLzw, 2, 0, 0}, ""},
        {"uncompressed stays so", Input(1, 1, 8, 3, 2), TiffColourPixels, 0, {TiffUncompressed, 1, 0, 0}, ""},
        {"LZW keeps no differencing", Input(5, 1, 8, 3, 2), TiffColourPixels, 0, {TiffLzw, 1, 0, 0}, ""},
        {"LZW keeps differencing", Input(5, 2, 8, 3, 2), TiffGreyPixels, 0, {TiffLzw, 2, 0, 0}, ""},
        {"floating-point differencing", Input(5, 3, 32, 3, 2), TiffColourPixels, 0, {TiffLzw, 2, 0, 0}, ""},
        {"Deflate", Input(8, 2, 8, 1, 1), TiffGreyPixels, 0, {TiffDeflate, 2, 0, 0}, ""},
        {"old Deflate is Deflate", Input(32946, 1, 8, 3, 2), TiffColourPixels, 0, {TiffDeflate, 1, 0, 0}, ""},
        {"PackBits", Input(32773, 1, 8, 3, 3), TiffColourPixels, 0, {TiffPackBits, 1, 0, 0}, ""},
        {"fax stays a fax", Input(4, 1, 1, 1, 0), TiffBilevelPixels, 0, {TiffCcittGroup4, 1, 0, 0}, ""},
        {"black is zero kept", Input(4, 1, 1, 1, 1), TiffBilevelPixels, 0, {TiffCcittGroup4, 1, 0, 1}, ""},
        {"Group 3 in two dimensions", Input(3, 1, 1, 1, 0, 5), TiffBilevelPixels, 0, {TiffCcittGroup3, 1, 1, 0}, ""},
        {"Group 3 in one", Input(3, 1, 1, 1, 0, 4), TiffBilevelPixels, 0, {TiffCcittGroup3, 1, 0, 0}, ""},
        {"modified Huffman", Input(2, 1, 1, 1, 0), TiffBilevelPixels, 0, {TiffCcittRle, 1, 0, 0}, ""},
        {"bilevel LZW, no differencing", Input(5, 2, 1, 1, 0), TiffBilevelPixels, 0, {TiffLzw, 1, 0, 0}, ""},
        {"fax tinted", Input(4, 1, 1, 1, 0), TiffColourPixels, 0, {TiffLzw, 2, 0, 0}, "CCITT Group 4 holds only"},
        {"JPEG", Input(7, 1, 8, 3, 6), TiffColourPixels, 0, {TiffLzw, 2, 0, 0}, "JPEG is lossy"},
        {"unknown", Input(50000, 1, 8, 3, 2), TiffColourPixels, 0, {TiffLzw, 2, 0, 0}, "compression 50000 is not"},
        {"asked over the input's", Input(5, 1, 8, 3, 2), TiffColourPixels, TiffDeflate, {TiffDeflate, 2, 0, 0}, ""},
        {"asked none", Input(4, 1, 1, 1, 0), TiffBilevelPixels, TiffUncompressed, {TiffUncompressed, 1, 0, 0}, ""},
        {"asked Group 4 of colours", none, TiffColourPixels, TiffCcittGroup4, {TiffLzw, 2, 0, 0}, "CCITT Group 4"},
        {"asked Group 3", Input(5, 1, 1, 1, 1), TiffBilevelPixels, TiffCcittGroup3, {TiffCcittGroup3, 1, 0, 1}, ""},
    };
    for (const ChoiceCase& test : cases) {
        const TiffPageChoice choice = ChooseTiffCompression(test.input, test.pixels, test.asked);
        EXPECT_EQ(choice.target.compression, test.target.compression) << test.name;
        EXPECT_EQ(choice.target.predictor, test.target.predictor) << test.name;
        EXPECT_EQ(choice.target.t4Options, test.target.t4Options) << test.name;
        // For grey and colour pixels the table's photometric is a filler 0, so it is compared for
        // bilevel pixels alone.
        if (test.pixels == TiffBilevelPixels) {
            EXPECT_EQ(choice.target.photometric, test.target.photometric) << test.name;
        }
        // Compares the beginning only, so the wording after it may change. An empty expectation
        // matches any reason here, which is why the next check compares emptiness as well.
        EXPECT_EQ(choice.reason.substr(0, std::string(test.reason).size()), test.reason) << test.name;
        EXPECT_EQ(choice.reason.empty(), std::string(test.reason).empty()) << test.name << ": " << choice.reason;
    }
}

TEST(TiffStrips, OneLineNamesThePagesNotKept)
{
    const TiffLayout fax = Input(4, 1, 1, 1, 0), lzw = Input(5, 2, 8, 3, 2), jpeg = Input(7, 1, 8, 3, 6);
    // One choice a page, in page order; the warning pairs them by position with the list of
    // compressions the pages ended up with.
    const std::vector<TiffPageChoice> mixed = {ChooseTiffCompression(lzw, TiffColourPixels, 0),
                                               ChooseTiffCompression(fax, TiffColourPixels, 0),
                                               ChooseTiffCompression(jpeg, TiffColourPixels, 0)};
    // Pages are numbered from 1, and the first is not mentioned because it kept its LZW.
    EXPECT_EQ(TiffCompressionWarning(mixed, {TiffLzw, TiffLzw, TiffLzw}),
              "TIFF compression not kept: page 2: CCITT Group 4 holds only black and white pixels: written with LZW; "
              "page 3: JPEG is lossy, and monohost writes TIFF pages losslessly: written with LZW");
    // With a single page the text leaves out the page number.
    EXPECT_EQ(TiffCompressionWarning({mixed[1]}, {TiffLzw}),
              "TIFF compression not kept: CCITT Group 4 holds only black and white pixels: written with LZW");
    // An encoder that writes another compression than it was asked for.
    EXPECT_EQ(TiffCompressionWarning({mixed[0]}, {TiffUncompressed}),
              "TIFF compression not kept: the encoder wrote no compression where LZW was asked of it");
    // When each page got what was chosen for it and no choice carries a reason, the warning is
    // empty.
    EXPECT_EQ(TiffCompressionWarning({mixed[0], ChooseTiffCompression(fax, TiffBilevelPixels, 0)},
                                     {TiffLzw, TiffCcittGroup4}),
              "");
}

}  // namespace
