// Every failure of monohost: one line on stderr that names the file and the
// cause, a nonzero exit status, the input as it was, and no output written,
// not even a temporary one; an existing output survives.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "tests/host/support/host_runner.h"
#include "tests/host/support/metadata_files.h"
#include "tests/host/support/test_images.h"

namespace {

// A bitmap file that is only a header claiming this size: the host must
// refuse it before it reads or allocates anything for the pixels.
std::string BitmapHeaderOnly(int width, int height)
{
    // Both headers start zeroed, so the fields not set below, such as the reserved words and
    // biSizeImage, go out as 0.
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    // The claimed file size equals the pixel offset, 14 + 40 = 54 bytes, so the file ends exactly
    // where its pixels would begin.
    file.bfSize = sizeof file + sizeof info;
    file.bfOffBits = sizeof file + sizeof info;
    info.biSize = sizeof info;
    // The size is the only unusual thing here. 30000 x 30000 at 3 bytes a pixel claims
    // 2,700,000,000 bytes, more than a signed 32-bit count holds; 100000000 x 1 claims a single
    // row of 300,000,000 bytes.
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    // The structures are copied as they lie in memory, which is the file format itself: windows.h
    // packs the file header to 14 bytes and Windows is little-endian.
    return std::string(reinterpret_cast<const char*>(&file), sizeof file) +
           std::string(reinterpret_cast<const char*>(&info), sizeof info);
}

// Written to the outputs before a run and compared byte for byte afterwards, so a host that
// truncates or replaces the file before it fails is caught.
const char existingOutput[] = "an earlier result that must survive";

// Each case runs in a fresh folder holding in.png (a good image), other.png,
// text.png (not an image), cut.png and cut.jpg (the first half of an image),
// empty.png, float.tif (a TIFF of 64-bit floating-point samples), many.gif (a
// GIF of 65536 frames), big.bmp and wide.bmp
// (headers of huge images), fake.dll, text.dll and empty.dll (not modules)
// and out.png, out.xyz, readonly.png (read-only) holding `existingOutput`,
// the empty folders sub and sub.png, and the folder pics with one image.
struct ErrorCase {
    // Used only in failure messages. The case's folder is named by number, so spaces and colons
    // are fine here.
    const char* name;
    // A first character "#" stands for BinFolder(), where the fake modules lie; any other word is
    // passed on as it is.
    std::vector<std::string> args;  // "@" stands for the folder
    // Looked for as a substring anywhere in the error text. Rows about options put the option and
    // its value here, and an empty string matches every line, for errors that concern no single
    // file.
    const char* file;               // named on the line
    // Also a substring, so a row may give only the stable start of a message, such as "cannot be
    // loaded", where the rest is not pinned down.
    const char* cause;
};

// A row's place in this table gives the number of its folder. The test puts its own --settings-dir
// before the row's words, so a row with a second one expects the complaint to be about the later.
// Options may be spelt with "=": "--jobs=65" must still be reported as "--jobs 65". The 240-letter
// folder name passes the limit of 244 bytes once the case folder and the separator are added.
const ErrorCase errorCases[] = {
    {"missing input", {"@\\none.png", "@\\out.png"}, "none.png", "no such file"},
    {"input not an image", {"@\\text.png", "@\\out.png"}, "text.png",
     "cannot be read: not an image format this system can read"},
    {"damaged input", {"@\\cut.png", "@\\out.png"}, "cut.png", "cannot be read: the file is damaged or truncated"},
    {"truncated jpeg", {"@\\cut.jpg", "@\\out.png"}, "cut.jpg", "cannot be read: the file is damaged or truncated"},
    {"empty input", {"@\\empty.png", "@\\out.png"}, "empty.png", "cannot be read: the file is empty"},
    {"unsupported samples", {"@\\float.tif", "@\\out.png"}, "float.tif",
     "cannot be read: unsupported pixel format (64 bits a sample)"},
    {"too many pictures", {"@\\many.gif", "@\\out.gif"}, "many.gif",
     "its 65536 pictures are more than this host takes (at most 65535)"},
    {"output folder is a file", {"@\\pics", "@\\out.png"}, "out.png", "the folder cannot be created"},
    {"input folder without images", {"@\\sub", "@\\made"}, "sub", "holds no image files"},
    {"unsupported output type", {"@\\in.png", "@\\out.xyz"}, "out.xyz", "unknown image type"},
    {"too large", {"@\\big.bmp", "@\\out.png"}, "big.bmp", "30000 x 30000 pixels is too large for this host"},
    {"too wide", {"@\\wide.bmp", "@\\out.png"}, "wide.bmp", "100000000 x 1 pixels is too large for this host"},
    {"missing module", {"--module", "@\\none.dll", "@\\in.png", "@\\out.png"}, "none.dll", "cannot be loaded"},
    {"not a module", {"--module", "@\\fake.dll", "@\\in.png", "@\\out.png"}, "fake.dll", "cannot be loaded"},
    {"module is a text file", {"--module", "@\\text.dll", "@\\in.png", "@\\out.png"}, "text.dll",
     "cannot be loaded: not a 32-bit Windows DLL"},
    {"module is an empty file", {"--module", "@\\empty.dll", "@\\in.png", "@\\out.png"}, "empty.dll",
     "cannot be loaded: not a 32-bit Windows DLL"},
    {"module refuses to load", {"--module", "#fake_init_fails_filter.dll", "@\\in.png", "@\\out.png"},
     "fake_init_fails_filter.dll", "cannot be loaded: DLL initialization failed"},
    {"module lacks the exports", {"--module", "#fake_title_only_filter.dll", "@\\in.png", "@\\out.png"},
     "fake_title_only_filter.dll", "not a filter module: it has no export FilterProc"},
    {"FilterProc returns 0", {"--module", "#fake_failing_filter.dll", "@\\in.png", "@\\out.png"}, "in.png",
     "the module could not filter the image (FilterProc returned 0)"},
    {"output read-only", {"@\\in.png", "@\\readonly.png"}, "readonly.png", "cannot be written: the file is read-only"},
    {"output is a folder", {"@\\in.png", "@\\sub.png"}, "sub.png", "cannot be written"},
    {"output folder missing", {"@\\in.png", "@\\none\\out.png"}, "out.png", "cannot be written"},
    {"output is the input", {"@\\in.png", "@\\in.png"}, "in.png", "is the input file"},
    {"settings folder too long", {"--settings-dir", "@\\" + std::string(240, 's'), "@\\in.png", "@\\out.png"},
     "sss", "bytes long with its separator; the module takes at most 244"},
    {"settings folder is a file", {"--settings-dir", "@\\text.png", "@\\in.png", "@\\out.png"}, "text.png",
     "the folder cannot be created"},
    {"mode out of range", {"--mode", "5", "@\\in.png", "@\\out.png"}, "--mode 5", "use 0 to 4"},
    {"hue out of range", {"--hue", "360", "@\\in.png", "@\\out.png"}, "--hue 360", "0 to 359"},
    {"saturation not a number", {"--saturation", "5x", "@\\in.png", "@\\out.png"}, "--saturation 5x", "0 to 100"},
    {"unknown option", {"--colour", "@\\in.png", "@\\out.png"}, "--colour", "unknown option"},
    {"no such test fault", {"--test-fault", "disk-full:-1", "@\\in.png", "@\\out.png"}, "--test-fault disk-full:-1",
     "use read-only-folder or disk-full:BYTES"},
    {"no jobs", {"--jobs", "0", "@\\pics", "@\\made"}, "--jobs 0", "use a whole number of threads from 1 to 64"},
    {"negative jobs", {"--jobs", "-1", "@\\pics", "@\\made"}, "--jobs -1", "use a whole number of threads from 1 to 64"},
    {"jobs not a number", {"--jobs", "abc", "@\\pics", "@\\made"}, "--jobs abc", "use a whole number of threads"},
    {"too many jobs", {"--jobs=65", "@\\pics", "@\\made"}, "--jobs 65", "use a whole number of threads from 1 to 64"},
    {"no test budget", {"--test-budget", "0", "@\\pics", "@\\made"}, "--test-budget 0", "a number of bytes above 0"},
    {"unpaired file", {"@\\in.png", "@\\out.png", "@\\other.png"}, "", "pairs"},
    {"accept and cancel", {"--accept", "--cancel", "@\\in.png", "@\\out.png"}, "", "exclude each other"},
};

// Fills one case's folder. It has to return void because ASSERT_TRUE leaves the function it stands
// in with a plain return.
void MakeFixtures(const std::string& folder)
{
    const TestImage image = PatternImage(16, 9, 3);
    ASSERT_TRUE(WriteTestImage(folder + "\\in.png", image));
    ASSERT_TRUE(WriteTestImage(folder + "\\other.png", image));
    // The encoded file is read back and cut in half, so its start still shows the format. That is
    // what separates "damaged or truncated" from "not an image format" in the expected causes.
    const std::vector<unsigned char> png = FileBytes(folder + "\\in.png");
    PutFileBytes(folder + "\\cut.png", std::string(png.begin(), png.begin() + png.size() / 2));
    ASSERT_TRUE(WriteTestImage(folder + "\\whole.jpg", GradientImage(40, 30)));
    const std::vector<unsigned char> jpeg = FileBytes(folder + "\\whole.jpg");
    PutFileBytes(folder + "\\cut.jpg", std::string(jpeg.begin(), jpeg.begin() + jpeg.size() / 2));
    // whole.jpg serves only as the source of cut.jpg and is gone before the test lists the folder.
    DeleteFileA((folder + "\\whole.jpg").c_str());
    PutFileBytes(folder + "\\empty.png", "");
    // One value for each of the three samples: 64 bits in tag 258 (BitsPerSample) and 3, floating
    // point, in tag 339 (SampleFormat). Both entries are of type 3 (SHORT) with a count of 3.
    const std::string doubles = TiffShortValue(64, 0) + TiffShortValue(64, 0) + TiffShortValue(64, 0);
    const std::string floating = TiffShortValue(3, 0) + TiffShortValue(3, 0) + TiffShortValue(3, 0);
    PutFileBytes(folder + "\\float.tif",
                 TiffFile({{PatternImage(4, 4, 3), {{258, 3, 3, doubles}, {339, 3, 3, floating}}}}, 0));
    // 65536 frames are one more than the host takes, and 1 x 1 pixels keep them small. Static,
    // because the same bytes serve every case and would otherwise be built again for each row.
    static const std::string many =
        GifFile(1, 1, std::vector<GifTestFrame>(65536, GifTestFrame{TestImage{1, 1, 4, {1, 2, 3, 255}}, 0, 0, 0, 0}),
                0, "many");
    PutFileBytes(folder + "\\many.gif", many);
    PutFileBytes(folder + "\\text.png", "this is not an image");
    PutFileBytes(folder + "\\big.bmp", BitmapHeaderOnly(30000, 30000));
    PutFileBytes(folder + "\\wide.bmp", BitmapHeaderOnly(100000000, 1));
    // Starts with the two letters of a Windows executable but has nothing behind them, whereas
    // text.dll and empty.dll lack even those. The table expects the more exact cause, "not a
    // 32-bit Windows DLL", only for the latter two.
    PutFileBytes(folder + "\\fake.dll", "MZ but nothing else");
    PutFileBytes(folder + "\\text.dll", "a text file with a module's name");
    PutFileBytes(folder + "\\empty.dll", "");
    for (const char* name : {"out.png", "out.xyz", "readonly.png"})
        PutFileBytes(folder + "\\" + name, existingOutput);
    // Must follow the write above, since a file with this attribute cannot be opened for writing.
    SetFileAttributesA((folder + "\\readonly.png").c_str(), FILE_ATTRIBUTE_READONLY);
    CreateDirectoryA((folder + "\\sub").c_str(), nullptr);
    CreateDirectoryA((folder + "\\pics").c_str(), nullptr);
    ASSERT_TRUE(WriteTestImage(folder + "\\pics\\a.png", image));
    // A folder at a path that looks like an image, for the case where the output name is already
    // taken by a folder.
    CreateDirectoryA((folder + "\\sub.png").c_str(), nullptr);
}

// For each row: build the fixtures, record names and bytes, run the host, then check the exit
// status, the single error line and that the folder is as it was. EXPECT rather than ASSERT lets
// the remaining rows run after a failure.
TEST(HostErrors, EachFailureIsOneLineAndWritesNothing)
{
    int index = 0;
    for (const ErrorCase& error : errorCases) {
        // A folder of its own for each row, so that whatever one run leaves behind cannot change
        // the result of the next.
        const std::string folder = FreshFolder("case_" + std::to_string(index++));
        MakeFixtures(folder);
        // Taken after the fixtures and before the run; contents[i] belongs to before[i], so the
        // two lists must stay in step.
        const std::vector<std::string> before = FolderEntries(folder);
        std::vector<std::vector<unsigned char>> contents;
        for (const std::string& name : before)
            contents.push_back(FileBytes(folder + "\\" + name));

        // Runs that reach the module's dialog answer it as a script would.
        std::vector<std::string> args = {"--settings-dir", folder + "\\settings"};
        // A row that brings --cancel gets no --accept added, because the two exclude each other.
        // The row that tests this very clash carries both words itself.
        if (std::find(error.args.begin(), error.args.end(), "--cancel") == error.args.end())
            args.push_back("--accept");
        // A copy of each word, as it is rewritten below: "@\\in.png" becomes the folder plus
        // "\\in.png", and "#fake_failing_filter.dll" becomes BinFolder() plus the name. No
        // separator is added there, so BinFolder() has to end with one.
        for (std::string word : error.args) {
            if (!word.empty() && word[0] == '@')
                word = folder + word.substr(1);
            else if (!word.empty() && word[0] == '#')
                word = BinFolder() + word.substr(1);
            args.push_back(word);
        }
        const HostRun run = RunHost(args);
        EXPECT_NE(run.exitCode, 0) << error.name;
        // -1 marks a run that did not end by itself. It is nonzero too, so without this line a
        // hanging host would pass the check above.
        EXPECT_NE(run.exitCode, -1) << error.name << ": did not end by itself";
        EXPECT_EQ(CountLines(run.err), 1) << error.name << ":\n" << run.err;
        // rfind with position 0 can match only at the very start, which makes this a test of the
        // prefix.
        EXPECT_EQ(run.err.rfind("monohost: ", 0), 0u) << error.name << ": " << run.err;
        EXPECT_NE(run.err.find(error.file), std::string::npos) << error.name << ": " << run.err;
        EXPECT_NE(run.err.find(error.cause), std::string::npos) << error.name << ": " << run.err;

        // Nothing new, nothing changed: the settings folder aside, which the
        // host creates before it calls the module.
        std::vector<std::string> after = FolderEntries(folder);
        // Runs that fail early may not have made this folder; remove then finds nothing and erase
        // takes an empty range.
        after.erase(std::remove(after.begin(), after.end(), "settings"), after.end());
        EXPECT_EQ(after, before) << error.name;
        // Stops at the shorter list, since a difference in length has already been reported above.
        // Equal names alone would not show an output that was overwritten in place.
        for (size_t i = 0; i < before.size() && i < after.size(); ++i)
            EXPECT_EQ(FileBytes(folder + "\\" + before[i]), contents[i]) << error.name << ": " << before[i];
        // In the listing above sub.png is just a name, so a temporary file left inside it has to
        // be looked for here.
        EXPECT_EQ(FolderEntries(folder + "\\sub.png"), std::vector<std::string>()) << error.name;
    }
}

TEST(HostErrors, AnInputInUseIsReported)
{
    const std::string folder = FreshFolder("locked");
    ASSERT_TRUE(WriteTestImage(folder + "\\in.png", PatternImage(8, 8, 3)));
    // Share mode 0 refuses every other attempt to open the file until the handle is closed, which
    // is how another program holding the image looks to the host.
    const HANDLE lock = CreateFileA((folder + "\\in.png").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    const HostRun run = RunHost({"--accept", "--settings-dir", folder, folder + "\\in.png", folder + "\\out.png"});
    // Closed before the checks, so that the file is released whatever they find.
    CloseHandle(lock);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(CountLines(run.err), 1) << run.err;
    // Name and cause are searched as one text, so the cause has to follow directly after the file
    // it belongs to.
    EXPECT_NE(run.err.find("in.png: cannot be read: the file is in use by another program"), std::string::npos)
        << run.err;
    EXPECT_FALSE(FileExists(folder + "\\out.png"));
}

TEST(HostErrors, AnOutputInUseSurvivesAFailedWrite)
{
    // The image is complete in its temporary file when the rename fails.
    const std::string folder = FreshFolder("output_in_use");
    ASSERT_TRUE(WriteTestImage(folder + "\\in.png", PatternImage(8, 8, 3)));
    PutFileBytes(folder + "\\out.png", existingOutput);
    // Opened without FILE_SHARE_DELETE, so Windows will not let a rename replace out.png while
    // this handle is open.
    const HANDLE lock = CreateFileA((folder + "\\out.png").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    // The settings go to a subfolder, so the listing at the end can be exact.
    const HostRun run = RunHost({"--accept", "--settings-dir", folder + "\\s", folder + "\\in.png", folder + "\\out.png"});
    // Has to come before out.png is read back below: with share mode 0 the test's own read would
    // be refused as well.
    CloseHandle(lock);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(CountLines(run.err), 1) << run.err;
    // Only the fixed start of the message is required; the reason after the colon is left open.
    EXPECT_NE(run.err.find("out.png: cannot be written: "), std::string::npos) << run.err;
    EXPECT_EQ(FileBytes(folder + "\\out.png"), std::vector<unsigned char>(existingOutput, existingOutput + strlen(existingOutput)));
    // The image, the old output and the settings folder, nothing else: a leftover temporary file
    // would show up as a fourth entry.
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"in.png", "out.png", "s"}));
}

}  // namespace
