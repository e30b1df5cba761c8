// What monohost names and leaves as its outputs: --format's extension given
// with or without its dot, and an output that two pairs of one command line
// write, which holds the later pair's result as with --jobs 1 whatever the
// jobs, even when the earlier write takes far longer.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/host/support/host_runner.h"
#include "tests/host/support/test_images.h"

namespace {

struct FormatCase {
    const char* format;
    const char* extension;
};

TEST(HostOutputs, FormatNamesEveryOutputWithOneDot)
{
    const FormatCase cases[] = {{"png", ".png"}, {".png", ".png"}, {"tif", ".tif"}, {".jpeg", ".jpeg"},
                                {".gif", ".gif"}};
    const std::string folder = FreshFolder("format");
    const std::string in = folder + "\\in";
    CreateDirectoryA(in.c_str(), nullptr);
    const char* stems[] = {"logo", "my.scan", "photo"};
    ASSERT_TRUE(WriteTestImage(in + "\\photo.jpg", GradientImage(16, 12)));
    ASSERT_TRUE(WriteTestImage(in + "\\my.scan.tif", PatternImage(9, 7, 3)));
    ASSERT_TRUE(WriteTestImage(in + "\\logo.gif", PatternImage(5, 4, 3)));
    int index = 0;
    for (const FormatCase& c : cases) {
        const std::string out = folder + "\\out" + std::to_string(index++);
        const HostRun run =
            RunHost({"--settings-dir", folder + "\\settings", "--mode", "1", "--accept", "--format", c.format, in, out});
        EXPECT_EQ(run.exitCode, 0) << "--format " << c.format << "\n" << run.err;
        std::vector<std::string> names;
        for (const char* stem : stems)
            names.push_back(stem + std::string(c.extension));
        EXPECT_EQ(FolderEntries(out), names) << "--format " << c.format;
        for (const std::string& name : names) {
            TestImage image;
            EXPECT_TRUE(ReadTestImage(out + "\\" + name, 3, &image)) << "--format " << c.format << ": " << name;
            EXPECT_NE(run.out.find("  saved " + out + "\\" + name + "\n"), std::string::npos)
                << "--format " << c.format << "\n" << run.out;
        }
    }
}

// Noise, which the encoder takes long to compress.
TestImage Noise(int width, int height, unsigned seed)
{
    TestImage image{width, height, 3, std::vector<unsigned char>(size_t(width) * height * 3)};
    for (unsigned char& byte : image.pixels) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(seed >> 16);
    }
    return image;
}

struct SharedOutputCase {
    const char* name;
    std::vector<std::string> pairs;  // input and output names, in the folder of the inputs and of the run
};

TEST(HostOutputs, AnOutputWrittenTwiceHoldsTheLaterPairsResult)
{
    const std::string folder = FreshFolder("written_twice");
    const std::string in = folder + "\\in";
    CreateDirectoryA(in.c_str(), nullptr);
    // Large pictures are slow to write, small ones quick: the later write
    // would be done first if it did not wait for the earlier one.
    const std::vector<std::pair<std::string, TestImage>> inputs = {
        {"big.png", Noise(1600, 1200, 1)},
        {"large.png", Noise(1200, 1000, 2)},
        {"small.png", PatternImage(30, 20, 3)},
        {"other.png", PatternImage(12, 8, 3)},
    };
    for (const auto& input : inputs)
        ASSERT_TRUE(WriteTestImage(in + "\\" + input.first, input.second));
    const SharedOutputCase cases[] = {
        {"large then small", {"big.png", "x.png", "small.png", "x.png"}},
        {"small then large", {"small.png", "x.png", "big.png", "x.png"}},
        {"another output between", {"big.png", "x.png", "other.png", "y.png", "small.png", "x.png"}},
        {"three writes, two of them slow", {"big.png", "x.png", "large.png", "x.png", "small.png", "x.png"}},
    };
    int index = 0;
    for (const SharedOutputCase& c : cases) {
        TestImage lastX;
        for (const auto& input : inputs)
            if (input.first == c.pairs[c.pairs.size() - 2])
                lastX = Transformed(input.second, 3, 200, 100);
        // --jobs 1, 2, and the default jobs: one a logical processor.
        const char* const jobs[] = {"1", "2", nullptr};
        HostRun runs[3];
        std::string outs[3];
        for (int j = 0; j < 3; ++j) {
            outs[j] = folder + "\\out" + std::to_string(index++);
            CreateDirectoryA(outs[j].c_str(), nullptr);
            std::vector<std::string> args = {"--settings-dir", folder + "\\settings", "--mode", "3", "--hue", "200",
                                             "--accept"};
            if (jobs[j] != nullptr)
                args.insert(args.begin(), {"--jobs", jobs[j]});
            for (size_t i = 0; i < c.pairs.size(); i += 2)
                args.insert(args.end(), {in + "\\" + c.pairs[i], outs[j] + "\\" + c.pairs[i + 1]});
            runs[j] = RunHost(args);
            const std::string label = std::string(c.name) + ", " + (jobs[j] ? "--jobs " + std::string(jobs[j])
                                                                              : std::string("the default jobs"));
            EXPECT_EQ(runs[j].exitCode, 0) << label << "\n" << runs[j].err;
            TestImage x;
            ASSERT_TRUE(ReadTestImage(outs[j] + "\\x.png", 3, &x)) << label;
            EXPECT_EQ(x.width, lastX.width) << label << ": x.png is not the last pair's";
            EXPECT_TRUE(x.pixels == lastX.pixels) << label << ": x.png is not the last pair's";
            if (j == 0)
                continue;
            EXPECT_EQ(runs[j].out, Replaced(runs[0].out, outs[0], outs[j])) << label;
            EXPECT_EQ(FolderEntries(outs[j]), FolderEntries(outs[0])) << label;
            for (const std::string& name : FolderEntries(outs[0]))
                EXPECT_TRUE(FileBytes(outs[j] + "\\" + name) == FileBytes(outs[0] + "\\" + name))
                    << label << ": " << name;
        }
    }
}

}  // namespace
