// TIFF outputs as good as their inputs: each page keeps its input page's
// compression where its result allows (the output's fields read back by the
// test's own directory reader), grey results are 8-bit grey and black-and-
// white results of a bilevel page are bilevel with its photometric, every
// page's pixels the module's transform exactly (read back by WIC). Under Wine
// the imaging component's encoder writes every page uncompressed, so what
// runs here is monohost compressing the strips itself. The inputs are made
// natively first (tiff_outputs.sh: WIC cannot write compressed TIFFs here),
// and every output is decoded natively again by libtiff afterwards.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/host/support/host_runner.h"
#include "tests/host/support/metadata_files.h"
#include "tests/host/support/test_images.h"
#include "tests/host/support/wic_readback.h"

namespace {

// The folder that tiff_outputs.sh made, with the inputs in in\ and the
// outputs to check natively in out\.
std::string TiffFolder()
{
    const char* folder = getenv("ZQ_TIFF_FOLDER");
    return folder == nullptr ? "" : folder;
}

std::string Text(const std::vector<unsigned char>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The test's own reading of a TIFF's directories: each page's SHORT and
// LONG fields, by tag, every value of each.
typedef std::map<int, std::vector<unsigned>> PageFields;

unsigned Number(const std::string& file, size_t at, size_t size, int bigEndian)
{
    unsigned value = 0;
    for (size_t i = 0; i < size && at + i < file.size(); ++i)
        value |= unsigned(uint8_t(file[at + (bigEndian ? size - 1 - i : i)])) << (8 * i);
    return value;
}

std::vector<PageFields> ReadPageFields(const std::string& file)
{
    std::vector<PageFields> pages;
    if (file.size() < 8 || (file.compare(0, 2, "II") != 0 && file.compare(0, 2, "MM") != 0))
        return pages;
    const int bigEndian = file[0] == 'M';
    for (size_t at = Number(file, 4, 4, bigEndian); at != 0 && at + 2 <= file.size() && pages.size() < 100;) {
        PageFields fields;
        const unsigned count = Number(file, at, 2, bigEndian);
        for (unsigned i = 0; i < count; ++i) {
            const size_t entry = at + 2 + i * 12;
            const unsigned tag = Number(file, entry, 2, bigEndian), type = Number(file, entry + 2, 2, bigEndian);
            const unsigned values = Number(file, entry + 4, 4, bigEndian);
            const size_t size = type == 3 ? 2 : type == 4 ? 4 : 0;
            if (size == 0 || values > 1000000)
                continue;
            const size_t valuesAt = size * values <= 4 ? entry + 8 : Number(file, entry + 8, 4, bigEndian);
            for (unsigned v = 0; v < values; ++v)
                fields[int(tag)].push_back(Number(file, valuesAt + v * size, size, bigEndian));
        }
        pages.push_back(fields);
        at = Number(file, at + 2 + count * 12, 4, bigEndian);
    }
    return pages;
}

unsigned Field(const PageFields& fields, int tag, unsigned absent)
{
    const auto found = fields.find(tag);
    return found == fields.end() || found->second.empty() ? absent : found->second[0];
}

// What a page of the output must be: its compression, predictor, bits and
// samples, photometric and (Group 3) options.
struct PageLayout {
    unsigned compression, predictor, bits, samples, photometric;
    unsigned t4Options;  // Group 3 only: 1 for rows coded against the row above
};

std::string Describe(const PageLayout& page)
{
    return "compression " + std::to_string(page.compression) + ", predictor " + std::to_string(page.predictor) +
           ", " + std::to_string(page.bits) + " bits x " + std::to_string(page.samples) + ", photometric " +
           std::to_string(page.photometric) +
           (page.compression == 3 ? ", T4Options " + std::to_string(page.t4Options) : "");
}

PageLayout LayoutOf(const PageFields& fields)
{
    return PageLayout{Field(fields, 259, 1), Field(fields, 317, 1), Field(fields, 258, 1),
                      Field(fields, 277, 1), Field(fields, 262, 99), Field(fields, 292, 0)};
}

// Where two pictures first differ, or "" when they are equal.
std::string Difference(const TestImage& got, const TestImage& want)
{
    if (got.width != want.width || got.height != want.height || got.pixels.size() != want.pixels.size())
        return "size " + std::to_string(got.width) + "x" + std::to_string(got.height) + ", want " +
               std::to_string(want.width) + "x" + std::to_string(want.height);
    for (size_t i = 0; i < got.pixels.size(); ++i)
        if (got.pixels[i] != want.pixels[i])
            return "pixel " + std::to_string(i / 4) + " byte " + std::to_string(i % 4) + ": " +
                   std::to_string(got.pixels[i]) + ", want " + std::to_string(want.pixels[i]);
    return "";
}

const PageLayout grey = {0, 1, 8, 1, 1, 0};
const PageLayout rgb = {0, 1, 8, 3, 2, 0};
const PageLayout faxPage = {0, 1, 1, 1, 0, 0};
const PageLayout twoDFax = {3, 1, 1, 1, 0, 1};

PageLayout With(PageLayout layout, unsigned compression, unsigned predictor = 1)
{
    layout.compression = compression;
    layout.predictor = predictor;
    return layout;
}

struct OutputCase {
    const char* input;  // in the folder's in\, or "png" or "alpha" for a PNG made here
    std::vector<std::string> options;
    std::vector<PageLayout> pages;
    const char* warning;  // what the one warning line holds; "" for none
};

const std::vector<std::string> weighted = {"--mode", "weighted"};
const std::vector<std::string> tinted = {"--mode", "hue-saturation", "--hue", "30", "--saturation", "80"};

std::vector<std::string> Plus(std::vector<std::string> options, const std::vector<std::string>& more)
{
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

TEST(HostTiffOutputs, EachPageKeepsItsCompressionAndItsPixels)
{
    const std::string folder = TiffFolder();
    ASSERT_NE(folder, "") << "run through tiff_outputs.sh, which makes the inputs";
    const std::string work = FreshFolder("tiff_outputs");
    ASSERT_TRUE(WriteTestImage(work + "\\in.png", PatternImage(37, 23, 3)));
    ASSERT_TRUE(WriteTestImage(work + "\\alpha.png", PatternImage(29, 17, 4)));
    const char* const notKept = "warning: TIFF compression not kept: ";
    const OutputCase cases[] = {
        {"rgb_none.tif", weighted, {With(grey, 1)}, ""},
        {"rgb_none.tif", tinted, {With(rgb, 1)}, ""},
        {"rgb_lzw.tif", weighted, {With(grey, 5)}, ""},
        {"rgb_lzw2.tif", tinted, {With(rgb, 5, 2)}, ""},
        {"rgb_lzw2.tif", weighted, {With(grey, 5, 2)}, ""},
        {"rgb_zip.tif", weighted, {With(grey, 8)}, ""},
        {"rgb_zip2.tif", tinted, {With(rgb, 8, 2)}, ""},
        {"rgb_packbits.tif", weighted, {With(grey, 32773)}, ""},
        {"rgb_packbits.tif", tinted, {With(rgb, 32773)}, ""},
        // A fax stays a fax: bilevel, white is zero, its own coding.
        {"fax_g4.tif", weighted, {With(faxPage, 4)}, ""},
        {"fax_g3.tif", weighted, {With(faxPage, 3)}, ""},
        {"fax_g3_2d.tif", weighted, {twoDFax}, ""},
        {"fax_lzw.tif", weighted, {With(faxPage, 5)}, ""},
        {"fax_none.tif", weighted, {With(faxPage, 1)}, ""},
        {"black_is_zero_g4.tif", weighted, {PageLayout{4, 1, 1, 1, 1, 0}}, ""},
        // A hue tint keeps black and white so; a saturated one colours the
        // white, which Group 4 cannot hold.
        {"fax_g4.tif", {"--mode", "hue", "--hue", "200"}, {With(faxPage, 4)}, ""},
        {"fax_g4.tif", tinted, {With(rgb, 5, 2)}, "CCITT Group 4 holds only black and white pixels: written with LZW"},
        // Four pages, each its own: LZW with differencing, Deflate, a
        // palette in PackBits, a Group 4 fax.
        {"mixed.tif",
         weighted,
         {With(grey, 5, 2), With(grey, 8), With(grey, 32773), With(faxPage, 4)},
         ""},
        {"mixed.tif",
         tinted,
         {With(rgb, 5, 2), With(rgb, 8), With(rgb, 32773), With(rgb, 5, 2)},
         "page 4: CCITT Group 4 holds only black and white pixels: written with LZW"},
        // Inputs of no compression of their own get LZW with differencing.
        {"png", weighted, {With(grey, 5, 2)}, ""},
        {"png", tinted, {With(rgb, 5, 2)}, ""},
        {"alpha", weighted, {PageLayout{5, 2, 8, 4, 2, 0}}, ""},
        // A bilevel PNG stays bilevel, and so does a black-and-white RGB
        // picture asked to be a fax.
        {"bilevel.png", weighted, {With(faxPage, 5)}, ""},
        {"black_and_white_rgb.tif", Plus(weighted, {"--compression", "g4"}), {With(faxPage, 4)}, ""},
        {"black_and_white_rgb.tif", weighted, {With(grey, 1)}, ""},
        // What --compression asks for, where the pixels allow it.
        {"mixed.tif",
         Plus(weighted, {"--compression", "deflate"}),
         {With(grey, 8, 2), With(grey, 8, 2), With(grey, 8, 2), With(faxPage, 8)},
         ""},
        {"fax_g4.tif", Plus(weighted, {"--compression", "none"}), {With(faxPage, 1)}, ""},
        {"fax_lzw.tif", Plus(weighted, {"--compression", "g4"}), {With(faxPage, 4)}, ""},
        {"rgb_lzw.tif",
         Plus(weighted, {"--compression", "g4"}),
         {With(grey, 5, 2)},
         "CCITT Group 4 holds only black and white pixels: written with LZW"},
        {"rgb_zip.tif", Plus(tinted, {"--compression=packbits"}), {With(rgb, 32773)}, ""},
    };
    int index = 0;
    for (const OutputCase& test : cases) {
        const std::string name = test.input;
        const std::string input = name == "png"     ? work + "\\in.png"
                                  : name == "alpha" ? work + "\\alpha.png"
                                                    : folder + "\\in\\" + name;
        const std::string output = folder + "\\out\\" + std::to_string(index++) + "_" +
                                   std::string(test.input).substr(0, std::string(test.input).find('.')) + ".tif";
        const std::string what = std::string(test.input) + " " + Join(test.options);
        std::vector<std::string> arguments = {"--settings-dir", work + "\\settings", "--accept"};
        arguments.insert(arguments.end(), test.options.begin(), test.options.end());
        arguments.insert(arguments.end(), {input, output});
        const HostRun run = RunHost(arguments);
        ASSERT_EQ(run.exitCode, 0) << what << "\n" << run.err;
        if (*test.warning == '\0') {
            EXPECT_EQ(run.err, "") << what;
        } else {
            EXPECT_EQ(CountLines(run.err), 1) << what << "\n" << run.err;
            EXPECT_NE(run.err.find(std::string(notKept) + test.warning), std::string::npos) << what << "\n"
                                                                                              << run.err;
        }

        const std::vector<PageFields> fields = ReadPageFields(Text(FileBytes(output)));
        ASSERT_EQ(fields.size(), test.pages.size()) << what;
        for (size_t page = 0; page < fields.size(); ++page)
            EXPECT_EQ(Describe(LayoutOf(fields[page])), Describe(test.pages[page])) << what << ", page " << page + 1;

        std::vector<WicFrame> in, out;
        ASSERT_TRUE(ReadWicFrames(input, &in)) << what;
        ASSERT_TRUE(ReadWicFrames(output, &out)) << what;
        ASSERT_EQ(out.size(), in.size()) << what;
        const int mode = test.options[1] == "weighted" ? 0 : test.options[1] == "hue" ? 3 : 4;
        const int hue = mode == 3 ? 200 : 30;
        for (size_t page = 0; page < in.size(); ++page) {
            EXPECT_EQ(Difference(out[page].image, Transformed(in[page].image, mode, hue, 80)), "")
                << what << ", page " << page + 1;
            EXPECT_EQ(out[page].dpiX, in[page].dpiX) << what << ", page " << page + 1;
            EXPECT_EQ(out[page].dpiY, in[page].dpiY) << what << ", page " << page + 1;
        }
    }
}

TEST(HostTiffOutputs, AGreyResultIsGreyUnlessItsProfileIsOfRgb)
{
    const std::string folder = FreshFolder("tiff_profiles");
    std::string greyProfile = TestProfile(400, 2);
    greyProfile.replace(16, 4, "GRAY");
    struct ProfileCase {
        const char* name;
        std::string profile;
        unsigned samples;
    };
    const ProfileCase cases[] = {{"rgb", TestProfile(400, 1), 3}, {"grey", greyProfile, 1}, {"none", "", 1}};
    for (const ProfileCase& test : cases) {
        TiffTestPage page = {PatternImage(21, 13, 3), {}};
        if (!test.profile.empty())
            page.fields.push_back({34675, 7, int(test.profile.size()), test.profile});
        const std::string input = folder + "\\" + test.name + ".tif", output = folder + "\\" + test.name + "_out.tif";
        ASSERT_TRUE(PutFileBytes(input, TiffFile({page}, 0))) << test.name;
        const HostRun run = RunHost({"--settings-dir", folder + "\\settings", "--accept", "--mode", "weighted", input,
                                     output});
        ASSERT_EQ(run.exitCode, 0) << test.name << "\n" << run.err;
        const std::vector<PageFields> fields = ReadPageFields(Text(FileBytes(output)));
        ASSERT_EQ(fields.size(), 1u) << test.name;
        EXPECT_EQ(Field(fields[0], 277, 1), test.samples) << test.name;
        EXPECT_EQ(Field(fields[0], 259, 0), 1u) << test.name;  // uncompressed, as the input
        std::vector<WicFrame> in, out;
        ASSERT_TRUE(ReadWicFrames(input, &in) && ReadWicFrames(output, &out) && out.size() == 1) << test.name;
        EXPECT_EQ(Difference(out[0].image, Transformed(in[0].image, 0, 0, 100)), "") << test.name;
        EXPECT_EQ(out[0].profile, test.profile) << test.name;
    }
}

TEST(HostTiffOutputs, CompressionOptionTakesOnlyItsNames)
{
    const std::string folder = FreshFolder("tiff_option");
    ASSERT_TRUE(WriteTestImage(folder + "\\in.png", PatternImage(5, 4, 3)));
    for (const char* value : {"jpeg", "LZW", "g5", ""}) {
        const HostRun run = RunHost({"--settings-dir", folder, "--accept", "--compression", value,
                                     folder + "\\in.png", folder + "\\out.tif"});
        EXPECT_EQ(run.exitCode, 1) << value;
        EXPECT_NE(run.err.find(std::string("--compression ") + value + ": use none, lzw, deflate, packbits, g3 or g4"),
                  std::string::npos)
            << value << "\n" << run.err;
        EXPECT_FALSE(FileExists(folder + "\\out.tif")) << value;
    }
    const HostRun help = RunHost({"--help"});
    EXPECT_NE(help.out.find("--compression C"), std::string::npos) << help.out;
}

}  // namespace
