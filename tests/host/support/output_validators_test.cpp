// The validators that every host test holds monohost's outputs to: each
// format's validator answers for a sound file with nothing and for a broken
// one with its complaint, and a run's outputs are the files it changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/host/support/metadata_files.h"
#include "tests/host/support/output_validators.h"
#include "tests/host/support/test_images.h"

namespace {

std::string Text(const std::vector<unsigned char>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Every entry gets its own newline, so the result is "" only when there are no lines. The sound
// cases below rely on that, and a failure then prints the complaints themselves.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// A sound file of this extension, made by WIC.
std::string Sound(const std::string& folder, const std::string& extension)
{
    const std::string path = folder + "\\sound" + extension;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // stand in a function that returns a string.
    EXPECT_TRUE(WriteTestImage(path, PatternImage(12, 9, 3))) << path;
    return Text(FileBytes(path));
}

// Needs the validators to be runnable: where they are not, ValidateImageFile returns nothing and
// the cases that name a program fail.
TEST(OutputValidators, SoundFilesPassAndBrokenOnesAreNamed)
{
    const std::string folder = FreshFolder("validators");
    const std::string png = Sound(folder, ".png"), jpeg = Sound(folder, ".jpg"), gif = Sound(folder, ".gif");
    // The length is given because the value begins with NUL bytes, at which a plain C string would
    // end. Big-endian 0xB18F is 45455, or 0.45455 in gAMA's units of 1/100000.
    const std::string gamma("\0\0\xB1\x8F", 4);
    // A sound TIFF names its resolution, which baseline TIFF requires.
    std::vector<TiffTestPage> pages = {{PatternImage(5, 4, 3),
                                        {{282, 5, 1, TiffRationalValue(300, 1, 0)},
                                         {283, 5, 1, TiffRationalValue(300, 1, 0)},
                                         {296, 3, 1, TiffShortValue(2, 0)}}}};
    // Built before the next line alters `pages`: the sound case uses these bytes, while strip.tif
    // calls TiffFile again on the altered pages.
    const std::string tiff = TiffFile(pages, 0);
    pages[0].fields.push_back({273, 4, 1, std::string("\x00\x00\x01\x00", 4)});  // the strip at 65536, past the end
    const struct {
        const char* name;
        std::string bytes;
        const char* program;  // the one that complains; null: none
        // Must occur in the same complaint as the program's name, not merely somewhere in the
        // output.
        const char* words;
    } cases[] = {
        {"sound.png", png, nullptr, ""},
        {"sound.jpg", jpeg, nullptr, ""},
        {"sound.gif", gif, nullptr, ""},
        {"sound.tif", tiff, nullptr, ""},
        {"gammas.png", WithPngChunks(png, {{"gAMA", gamma}, {"gAMA", gamma}}), "pngcheck", "multiple gAMA not allowed"},
        {"cut.jpg", jpeg.substr(0, jpeg.size() / 2), "jpeginfo", "ERROR"},
        {"cut.gif", gif.substr(0, gif.size() / 2), "gifsicle", "missing"},
        {"strip.tif", TiffFile(pages, 0), "tiffinfo", "Read error"},
        {"cut.bmp", "BM", nullptr, ""},  // no validator for bitmaps
    };
    for (const auto& c : cases) {
        const std::string path = folder + "\\" + c.name;
        ASSERT_TRUE(PutFileBytes(path, c.bytes)) << c.name;
        const std::vector<std::string> complaints = ValidateImageFile(path);
        if (c.program == nullptr) {
            EXPECT_EQ(Joined(complaints), "") << c.name;
            continue;
        }
        const std::string named = path + ": " + c.program + ": ";
        // One matching complaint is enough, since exiftool checks these files too and a validator
        // may report several lines.
        EXPECT_TRUE(std::any_of(complaints.begin(), complaints.end(),
                                [&](const std::string& complaint) {
                                    // rfind from position 0 can match only at the start, so this
                                    // tests for the prefix that Run puts before each complaint.
                                    return complaint.rfind(named, 0) == 0 &&
                                           complaint.find(c.words) != std::string::npos;
                                }))
            << c.name << ":\n" << Joined(complaints);
    }
}

TEST(OutputValidators, ARunsOutputsAreTheFilesItChanged)
{
    const std::string folder = FreshFolder("outputs");
    const std::string broken = "\x89PNG\r\n\x1A\n broken";
    // Stays empty, but has to exist: OutputsBefore takes two paths as folders only when the first
    // is one.
    CreateDirectoryA((folder + "\\in").c_str(), nullptr);
    CreateDirectoryA((folder + "\\out").c_str(), nullptr);
    // Broken from the outset, so a kept file that was validated by mistake would show up as a
    // complaint.
    for (const char* name : {"\\kept.png", "\\changed.png", "\\out\\kept.png", "\\out\\changed.png"})
        ASSERT_TRUE(PutFileBytes(folder + name, broken));
    struct {
        const char* name;
        // In "pairs", the word after --settings-dir must be skipped as its value. The paths are
        // then a, kept, b, changed, c, new, and those at indices 1, 3 and 5 are the outputs.
        // Counting that word as a path would shift them to a, b and c.
        std::vector<std::string> args;
        std::vector<std::string> written;  // broken files written after the snapshot
        std::vector<std::string> named;    // the files the complaints are about
        std::vector<std::string> unnamed;
    } cases[] = {
        {"pairs",
         {"--settings-dir", folder + "\\kept.png", "--mode", "0", "--jobs=2", "--accept", folder + "\\a.png",
          folder + "\\kept.png", folder + "\\b.png", folder + "\\changed.png", folder + "\\c.png",
          folder + "\\new.png"},
         {folder + "\\changed.png", folder + "\\new.png"},
         {folder + "\\changed.png", folder + "\\new.png"},
         {folder + "\\kept.png"}},
        {"paths only after --", {"--", "--mode", folder + "\\changed.png"},
         {folder + "\\changed.png"},
         {folder + "\\changed.png"},
         {}},
        {"folders", {"--format", "png", folder + "\\in", folder + "\\out"},
         {folder + "\\out\\changed.png", folder + "\\out\\new.png", folder + "\\changed.png"},
         {folder + "\\out\\changed.png", folder + "\\out\\new.png"},
         {folder + "\\out\\kept.png", folder + "\\changed.png"}},
    };
    for (const auto& c : cases) {
        const OutputFiles before = OutputsBefore(c.args);
        // The cases share their files: the second rewrites changed.png with the very bytes the
        // first left there, so its size stays equal and only the write time shows the change.
        Sleep(20);  // a later write time
        for (const std::string& path : c.written)
            ASSERT_TRUE(PutFileBytes(path, broken + path)) << path;
        const std::string complaints = Joined(ValidateOutputs(before));
        for (const std::string& path : c.named)
            EXPECT_NE(complaints.find(path + ": pngcheck: "), std::string::npos) << c.name << ": " << path << "\n"
                                                                                 << complaints;
        // Looks for a complaint by any program, where the check above wants pngcheck's.
        for (const std::string& path : c.unnamed)
            EXPECT_EQ(complaints.find(path + ": "), std::string::npos) << c.name << ": " << path << "\n"
                                                                       << complaints;
    }
}

}  // namespace
