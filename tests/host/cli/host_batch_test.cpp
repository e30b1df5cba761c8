// monohost's batches with images read and written side by side (--jobs): the
// same files, lines and exit status as one image at a time, a Cancel or a
// stop that leaves no partial file, and a budget of pixels and metadata in
// flight that the program's own count shows it kept.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "tests/host/support/host_runner.h"
#include "tests/host/support/metadata_files.h"
#include "tests/host/support/test_images.h"

namespace {

// Built from the range, not from a C string, so zero bytes inside a file are kept and a search can
// go past them.
std::string AsText(const std::vector<unsigned char>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Every file of `folder` with the same bytes in `other`, and no others.
void ExpectSameFiles(const std::string& folder, const std::string& other, const std::string& label)
{
    // The list comparison is what catches an extra file in `other`, since the loop below goes only
    // by the names in `folder`. Contents are compared inside EXPECT_TRUE, so a failure prints the
    // file's name and not its bytes.
    const std::vector<std::string> names = FolderEntries(folder);
    EXPECT_EQ(FolderEntries(other), names) << label;
    for (const std::string& name : names)
        EXPECT_TRUE(FileBytes(folder + "\\" + name) == FileBytes(other + "\\" + name)) << label << ": " << name;
}

// Takes the arguments by value and puts the option in front, so it precedes the file names and the
// caller's list can be the same for each number of jobs.
std::vector<std::string> WithJobs(int jobs, std::vector<std::string> args)
{
    args.insert(args.begin(), {"--jobs", std::to_string(jobs)});
    return args;
}

// Keeps the first half of the file, rounded down: the start is still that of a real image, but the
// data breaks off.
std::string Damaged(const std::string& path)
{
    const std::vector<unsigned char> bytes = FileBytes(path);
    return std::string(bytes.begin(), bytes.begin() + bytes.size() / 2);
}

// Runs the same folder with one job and with four. The first run is checked against fixed
// expectations, then serves as the reference for the second.
TEST(HostSideBySide, AMixedFolderComesOutAsWithOneJob)
{
    const std::string folder = FreshFolder("mixed");
    const std::string in = folder + "\\in";
    CreateDirectoryA(in.c_str(), nullptr);
    ASSERT_TRUE(WriteTestImage(in + "\\1_photo.jpg", GradientImage(64, 48)));
    ASSERT_TRUE(WriteTestImage(in + "\\2_pattern.png", PatternImage(37, 23, 3)));
    ASSERT_TRUE(WriteTestImage(in + "\\3_bitmap.bmp", PatternImage(50, 41, 3)));
    ASSERT_TRUE(WriteTestImage(in + "\\4_cut.png", PatternImage(90, 70, 3)));
    // The file is read completely to build the argument before it is overwritten under the same
    // name.
    PutFileBytes(in + "\\4_cut.png", Damaged(in + "\\4_cut.png"));
    ASSERT_TRUE(WriteTestImage(in + "\\5_alpha.png", PatternImage(29, 17, 4)));
    ASSERT_TRUE(WriteTestImage(in + "\\6_scan.tif", GradientImage(33, 61)));
    ASSERT_TRUE(WriteTestImage(in + "\\7_small.gif", PatternImage(12, 12, 3)));
    ASSERT_TRUE(WriteTestImage(in + "\\8_wide.png", PatternImage(300, 7, 3)));

    HostRun runs[2];
    const int jobs[2] = {1, 4};
    for (int i = 0; i < 2; ++i) {
        // Each run has its own settings folder, so nothing the first run saves there can affect
        // the second.
        const std::string settings = folder + "\\settings" + std::to_string(jobs[i]);
        runs[i] = RunHost(WithJobs(jobs[i], {"--settings-dir", settings, "--mode", "4", "--hue", "30", "--saturation",
                                             "45", "--accept", in, folder + "\\out" + std::to_string(jobs[i])}));
    }
    // One unreadable image gives exit status 1 and one line of error, but does not end the batch:
    // seven of the eight inputs still come out.
    EXPECT_EQ(runs[0].exitCode, 1) << runs[0].err;
    EXPECT_EQ(CountLines(runs[0].err), 1) << runs[0].err;
    EXPECT_NE(runs[0].err.find("4_cut.png: cannot be"), std::string::npos) << runs[0].err;
    EXPECT_EQ(FolderEntries(folder + "\\out1").size(), 7u);

    EXPECT_EQ(runs[1].exitCode, runs[0].exitCode);
    EXPECT_EQ(runs[1].err, runs[0].err);
    // The output folder's name is the one permitted difference in the text, so it is replaced
    // before comparing. The order of the lines must match too, whichever worker finishes first.
    EXPECT_EQ(runs[1].out, Replaced(runs[0].out, "\\out1\\", "\\out4\\"));
    ExpectSameFiles(folder + "\\out1", folder + "\\out4", "--jobs 4");
}

TEST(HostSideBySide, PairsThatShareFilesAreDoneInTheirOrder)
{
    // b.png is the first pair's output and the second's input; x.png is
    // written twice, the last time from a.png.
    const std::string folder = FreshFolder("shared_files");
    // The pairs are a to b, b to c, d to x and a to x. The two sources have different shapes, 40 x
    // 30 and 30 x 40, so an x.png left by the wrong pair cannot pass for the right one.
    const TestImage a = PatternImage(40, 30, 3), d = GradientImage(30, 40);
    HostRun runs[2];
    for (int i = 0; i < 2; ++i) {
        const std::string at = folder + "\\" + std::to_string(i);
        CreateDirectoryA(at.c_str(), nullptr);
        ASSERT_TRUE(WriteTestImage(at + "\\a.png", a));
        // An older b.png is already there, so reading it too early would succeed and turn this 8 x
        // 8 pattern into c.png.
        ASSERT_TRUE(WriteTestImage(at + "\\b.png", PatternImage(8, 8, 3)));
        ASSERT_TRUE(WriteTestImage(at + "\\d.png", d));
        runs[i] = RunHost(WithJobs(i == 0 ? 1 : 4,
                                   {"--settings-dir", at + "\\s", "--mode", "3", "--hue", "200", "--accept",
                                    at + "\\a.png", at + "\\b.png", at + "\\b.png", at + "\\c.png", at + "\\d.png",
                                    at + "\\x.png", at + "\\a.png", at + "\\x.png"}));
        EXPECT_EQ(runs[i].exitCode, 0) << runs[i].err;
        TestImage c, x;
        ASSERT_TRUE(ReadTestImage(at + "\\c.png", 3, &c));
        ASSERT_TRUE(ReadTestImage(at + "\\x.png", 3, &x));
        // The filter must have been applied twice: a to b, then b to c. No saturation is passed,
        // and the expected pixels are computed with 100.
        EXPECT_TRUE(c.pixels == Transformed(Transformed(a, 3, 200, 100), 3, 200, 100).pixels) << "run " << i;
        EXPECT_TRUE(x.pixels == Transformed(a, 3, 200, 100).pixels) << "run " << i;
    }
    EXPECT_EQ(runs[1].out, Replaced(runs[0].out, "\\0\\", "\\1\\"));
    ExpectSameFiles(folder + "\\0", folder + "\\1", "--jobs 4");
}

// The last line of a run with --test-budget.
struct BudgetCounts {
    // Bytes, as the program counts them: `together` covers times when several images are held,
    // `alone` an image held by itself.
    long long budget, together, alone;
    int images;
};

// True only if all four numbers were read. The test for no lines comes first because back() needs
// at least one.
int ParseCounts(const std::string& out, BudgetCounts* counts)
{
    const std::vector<std::string> lines = Lines(out);
    return !lines.empty() && sscanf(lines.back().c_str(), "budget %lld: held %lld together, %lld alone, %d images at once",
                                    &counts->budget, &counts->together, &counts->alone, &counts->images) == 4;
}

TEST(HostSideBySide, CancelAtTheFirstDialogWritesNothing)
{
    const std::string folder = FreshFolder("cancel");
    const std::string in = folder + "\\in", out = folder + "\\out";
    CreateDirectoryA(in.c_str(), nullptr);
    // Six images, at 120 * 90 * 4 = 43200 bytes each, come to 259200, far below the budget of
    // 100000000 given to the first run. The budget therefore never holds back reading ahead.
    for (const char* name : {"a.png", "b.bmp", "c.png", "d.jpg", "e.tif", "f.png"})
        ASSERT_TRUE(WriteTestImage(in + "\\" + name, GradientImage(120, 90)));

    // A person cancels the stand-in module's dialog, while the workers read
    // the images after it.
    HostRun run = RunHost({"--jobs", "4", "--test-budget", "100000000", "--module", BinFolder() + "fake_dialog_filter.dll",
                           "--settings-dir", folder + "\\s", in, out},
                          IDCANCEL);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    // One dialog for six images: the module's log must likewise show a single call, although other
    // images were already in memory.
    EXPECT_EQ(run.dialogsAnswered, 1);
    EXPECT_EQ(AsText(FileBytes(folder + "\\s\\fake_filter.log")), "directory " + folder + "\\s\\\nproc Cancel\n");
    EXPECT_EQ(Lines(run.err), std::vector<std::string>{"monohost: " + in + "\\a.png: cancelled in the dialog; " + out +
                                                        "\\a.png is not written"});
    EXPECT_EQ(FolderEntries(out), std::vector<std::string>()) << "nothing written, nothing left behind";
    BudgetCounts counts;
    ASSERT_TRUE(ParseCounts(run.out, &counts)) << run.out;
    // Without this the test could pass with no reading ahead at all, and would say nothing about
    // images held when the Cancel comes.
    EXPECT_GE(counts.images, 2) << "images read ahead before the Cancel";

    // The real module, cancelled by --cancel.
    run = RunHost({"--jobs", "4", "--settings-dir", folder + "\\t", "--cancel", in, out});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(CountLines(run.err), 1) << run.err;
    // The output folder is the one from the run before, which was found empty, so any entry here
    // would come from this run.
    EXPECT_EQ(FolderEntries(out), std::vector<std::string>());
    EXPECT_EQ(FolderEntries(folder + "\\t"), std::vector<std::string>()) << "Cancel saves no settings";
}

struct BudgetCase {
    const char* name;
    long long budget;
    // Used as a flag: when it is set, image 2 of 0 to 4 is 200 x 150 and needs 120000 bytes, more
    // than either budget below.
    int oversized;  // one image four times the others' size, in the middle
    int minImages, maxImages;  // held at once
};

TEST(HostSideBySide, TheBudgetBoundsThePixelsInFlight)
{
    // Five images of 100 x 75 pixels: a read asks for four bytes a pixel,
    // 30000 bytes, and once read, without alpha, holds three, 22500.
    const long long image = 100 * 75 * 4;
    // At 45000 bytes, one image read (22500) and another asked for (30000) make 52500, so only one
    // fits. At 105000, two requests fit at 60000, and three images read plus one request come to
    // 97500. Five would need at least 112500, hence the limit of four.
    const BudgetCase cases[] = {
        {"under two images", image * 3 / 2, 0, 1, 1},
        {"under two images, one larger than the budget", image * 3 / 2, 1, 1, 1},
        {"three and a half images", image * 7 / 2, 0, 2, 4},
        {"three and a half images, one larger than the budget", image * 7 / 2, 1, 2, 4},
    };
    int index = 0;
    for (const BudgetCase& c : cases) {
        // The folder is numbered, not named after the case, whose name has spaces and a comma.
        const std::string folder = FreshFolder("budget_" + std::to_string(index++));
        const std::string in = folder + "\\in", out = folder + "\\out";
        CreateDirectoryA(in.c_str(), nullptr);
        std::vector<TestImage> sources;
        for (int i = 0; i < 5; ++i) {
            sources.push_back(c.oversized && i == 2 ? PatternImage(200, 150, 3) : PatternImage(100, 75, 3));
            ASSERT_TRUE(WriteTestImage(in + "\\" + std::to_string(i) + ".png", sources.back()));
        }
        const HostRun run = RunHost({"--jobs", "4", "--test-budget", std::to_string(c.budget), "--settings-dir",
                                     folder + "\\s", "--mode", "1", "--accept", in, out});
        EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.err;
        for (int i = 0; i < 5; ++i) {
            TestImage written;
            ASSERT_TRUE(ReadTestImage(out + "\\" + std::to_string(i) + ".png", 3, &written)) << c.name << " " << i;
            // Keeping to the budget must not change the result: an image that had to wait, or was
            // larger than the budget, is still written with the right pixels.
            EXPECT_TRUE(written.pixels == Transformed(sources[size_t(i)], 1, 0, 100).pixels) << c.name << " " << i;
        }
        BudgetCounts counts;
        ASSERT_TRUE(ParseCounts(run.out, &counts)) << c.name << "\n" << run.out;
        EXPECT_EQ(counts.budget, c.budget) << c.name;
        EXPECT_LE(counts.together, c.budget) << c.name;
        EXPECT_GE(counts.images, c.minImages) << c.name;
        EXPECT_LE(counts.images, c.maxImages) << c.name;
        // An image larger than the budget is let in by itself, not refused, so this count may
        // exceed the budget while `together` may not. It is 120000 with the large image and 30000
        // without.
        EXPECT_EQ(counts.alone, c.oversized ? image * 4 : image) << c.name << ": the largest image held alone";
        if (c.maxImages == 1) {
            EXPECT_EQ(counts.together, 0) << c.name << ": never two images at once";
        }
    }
}

// What an image carries besides its pixels is held with them until the write,
// and counts as they do: here it is what keeps two images from fitting.
TEST(HostSideBySide, TheBudgetCountsTheMetadataCarried)
{
    const std::string folder = FreshFolder("budget_metadata");
    const std::string in = folder + "\\in", out = folder + "\\out";
    CreateDirectoryA(in.c_str(), nullptr);
    // Each image asks for 30000 bytes of pixels and 200000 of description, so the budget below is
    // 345000. Eleven images would fit by pixels alone, but one held (222500) and one asked for
    // (230000) do not.
    const long long pixels = 100 * 75 * 4, description = 200000;
    std::vector<TestImage> sources;
    for (int i = 0; i < 5; ++i) {
        sources.push_back(PatternImage(100, 75, 3));
        // Tag 270 is TIFF's image description and type 2 is ASCII, whose count includes the
        // closing zero: 199999 letters and one zero. Each image has its own letter, so a
        // description written to the wrong file is noticed.
        const std::string text = std::string(size_t(description) - 1, char('a' + i)) + '\0';
        ASSERT_TRUE(PutFileBytes(in + "\\" + std::to_string(i) + ".tif",
                                 TiffFile({{sources.back(), {{270, 2, int(text.size()), text}}}}, 0)));
    }
    // Two images' pixels fit many times over; with their metadata, one does.
    const long long budget = (pixels + description) * 3 / 2;
    const HostRun run = RunHost({"--jobs", "4", "--test-budget", std::to_string(budget), "--settings-dir",
                                 folder + "\\s", "--mode", "1", "--accept", in, out});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (int i = 0; i < 5; ++i) {
        TestImage written;
        ASSERT_TRUE(ReadTestImage(out + "\\" + std::to_string(i) + ".tif", 3, &written)) << i;
        EXPECT_TRUE(written.pixels == Transformed(sources[size_t(i)], 1, 0, 100).pixels) << i;
        // Searches the raw file for the unbroken run of letters, so the check does not depend on a
        // TIFF reader or on where the writer puts the tag.
        const std::string file = AsText(FileBytes(out + "\\" + std::to_string(i) + ".tif"));
        EXPECT_NE(file.find(std::string(size_t(description) - 1, char('a' + i))), std::string::npos)
            << i << ": the description carried";
    }
    BudgetCounts counts;
    ASSERT_TRUE(ParseCounts(run.out, &counts)) << run.out;
    EXPECT_EQ(counts.alone, pixels + description) << "an image asks for its pixels and its metadata";
    EXPECT_EQ(counts.images, 1);
    EXPECT_EQ(counts.together, 0);
}

TEST(HostSideBySide, AStopLeavesOnlyWholeFiles)
{
    // Three small images, whose files stay under 20000 bytes, then three of
    // noise, each of whose writes passes that and stops the run as Ctrl+C would.
    const std::string folder = FreshFolder("stop");
    const std::string in = folder + "\\in";
    CreateDirectoryA(in.c_str(), nullptr);
    const char* names[] = {"1.png", "2.bmp", "3.png", "4.png", "5.bmp", "6.png"};
    // The small images have 20 * 20 * 3 = 1200 bytes of pixels, the others 120000. Noise hardly
    // compresses, so even as PNG those stay well over 20000 bytes.
    for (int i = 0; i < 6; ++i) {
        TestImage image = PatternImage(i < 3 ? 20 : 200, i < 3 ? 20 : 200, 3);
        unsigned state = 12345u + unsigned(i);
        for (size_t b = 0; i >= 3 && b < image.pixels.size(); ++b) {
            // Unsigned arithmetic wraps by definition, so the noise is the same on every run. The
            // byte is taken from bit 16 up because the low bits of such a generator repeat after a
            // few steps.
            state = state * 1103515245u + 12345u;
            image.pixels[b] = static_cast<unsigned char>(state >> 16);
        }
        ASSERT_TRUE(WriteTestImage(in + "\\" + names[i], image));
    }
    // A run with no fault gives the whole files that those of the stopped runs are compared with.
    const HostRun reference =
        RunHost({"--jobs", "1", "--settings-dir", folder + "\\s", "--accept", in, folder + "\\reference"});
    ASSERT_EQ(reference.exitCode, 0) << reference.err;

    for (int jobs : {1, 3}) {
        const std::string out = folder + "\\out" + std::to_string(jobs);
        const HostRun run = RunHost({"--jobs", std::to_string(jobs), "--test-fault", "stop:20000", "--settings-dir",
                                     folder + "\\s", "--accept", in, out});
        const std::string label = "--jobs " + std::to_string(jobs);
        EXPECT_EQ(run.exitCode, 2) << label << "\n" << run.err;
        // Whatever was written is whole. The lines are those of the images
        // filtered, in order, each completed if its image was written.
        const std::vector<std::string> written = FolderEntries(out);
        // An image filtered gives one progress line and an image written gives one more, so the
        // difference is the number filtered. With one job, 4 progress lines and 3 saved lines make
        // 7, and 7 - 3 = 4.
        const int filtered = int(Lines(run.out).size()) - int(written.size());
        std::string lines;
        // The limit of 6 keeps the index inside `names` even if the program prints more than
        // expected.
        for (int i = 0; i < filtered && i < 6; ++i) {
            lines += std::string(names[i]) + " [" + std::string(40, '#') + "] 100%\n";
            if (std::find(written.begin(), written.end(), names[i]) == written.end())
                continue;
            EXPECT_TRUE(FileBytes(out + "\\" + names[i]) == FileBytes(folder + "\\reference\\" + names[i]))
                << label << " " << names[i];
            lines += "  saved " + out + "\\" + names[i] + "\n";
        }
        // Also catches a leftover under another name: it would raise the count of files written,
        // lower `filtered` and leave the expected text a progress line short.
        EXPECT_EQ(run.out, lines) << label;
        EXPECT_GE(filtered, int(written.size()) + 1) << label << ": the image that stopped the run was filtered";
        // The three noise images can never be completed, as each one's write passes the limit.
        // With several jobs the stop may also come before a small image is written, so only the
        // run with one job must have exactly the first three.
        EXPECT_LE(written.size(), 3u) << label;
        if (jobs == 1) {
            EXPECT_EQ(written, (std::vector<std::string>{"1.png", "2.bmp", "3.png"}));
        }
        // Images filtered but not written count as not written: with three files saved the message
        // says 3 of 6, whatever the number of progress lines.
        EXPECT_EQ(run.err, "monohost: stopped: " + std::to_string(6 - written.size()) + " of 6 images not written\n")
            << label;
    }
}

}  // namespace
