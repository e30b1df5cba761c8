// monohost when the disk refuses its output: a read-only output folder and a
// full disk, made for real where the machine allows (fault_folders.sh), and
// the same faults made at the host's write seam (--test-fault). Every such
// run: one line on stderr naming the output and the cause, exit status 1, no
// temporary file left behind, the input and any earlier output byte for byte
// as they were.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "tests/host/support/host_runner.h"
#include "tests/host/support/test_images.h"

namespace {

const char earlierOutput[] = "earlier output";  // as fault_folders.sh writes it too

// Pixels that no encoder can squeeze: the filtered image is far larger than
// the 64 KiB of the full folder in every format but JPEG.
TestImage NoiseImage(int width, int height)
{
    TestImage image = {width, height, 3, std::vector<unsigned char>(size_t(width) * height * 3)};
    unsigned state = 12345;
    for (unsigned char& byte : image.pixels) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(state >> 16);
    }
    return image;
}

typedef std::map<std::string, std::vector<unsigned char>> Snapshot;  // name: bytes

Snapshot TakeSnapshot(const std::string& folder)
{
    Snapshot snapshot;
    for (const std::string& name : FolderEntries(folder))
        if (name != "settings")
            snapshot[name] = FileBytes(folder + "\\" + name);
    return snapshot;
}

std::vector<std::string> Names(const Snapshot& snapshot)
{
    std::vector<std::string> names;
    for (const auto& entry : snapshot)
        names.push_back(entry.first);
    return names;
}

// The same files with the same bytes; a difference is told by name and size.
void ExpectSame(const Snapshot& after, const Snapshot& before, const std::string& label)
{
    EXPECT_EQ(Names(after), Names(before)) << label;
    for (const auto& entry : before) {
        const auto found = after.find(entry.first);
        if (found == after.end())
            continue;
        EXPECT_TRUE(found->second == entry.second) << label << ": " << entry.first << " changed from "
                                                   << entry.second.size() << " bytes to " << found->second.size();
    }
}

std::vector<unsigned char> Bytes(const char* text)
{
    return std::vector<unsigned char>(text, text + strlen(text));
}

// A folder with in.png (noise) and earlier outputs out.png, out.tif, out.bmp.
std::string InputFolder(const std::string& name)
{
    const std::string folder = FreshFolder(name);
    EXPECT_TRUE(WriteTestImage(folder + "\\in.png", NoiseImage(256, 256)));
    for (const char* output : {"out.png", "out.tif", "out.bmp"})
        PutFileBytes(folder + "\\" + output, earlierOutput);
    return folder;
}

HostRun Filter(const std::string& folder, const std::string& output, const std::string& fault = "")
{
    std::vector<std::string> args = {"--settings-dir", folder + "\\settings", "--accept"};
    if (!fault.empty())
        args.insert(args.end(), {"--test-fault", fault});
    args.insert(args.end(), {folder + "\\in.png", output});
    return RunHost(args);
}

void ExpectRefused(const HostRun& run, const std::string& output, const std::string& cause, const std::string& label)
{
    EXPECT_EQ(run.exitCode, 1) << label;
    EXPECT_EQ(CountLines(run.err), 1) << label << ":\n" << run.err;
    EXPECT_EQ(run.err, "monohost: " + output + ": cannot be written: " + cause + "\n") << label;
    EXPECT_EQ(run.out.find("saved"), std::string::npos) << label << ": " << run.out;
}

// Where fault_folders.sh made the folder, its Windows name; else empty and
// the reason in *note.
std::string FaultFolder(const char* name, std::string* note)
{
    const char* folder = getenv((std::string("ZQ_") + name + "_FOLDER").c_str());
    const char* why = getenv((std::string("ZQ_") + name + "_FOLDER_NOTE").c_str());
    *note = why != nullptr ? why : "the test did not run through tests/host/fault_folders.sh";
    return folder != nullptr ? folder : "";
}

struct FolderCase {
    const char* name;
    const char* output;  // in the refusing folder
};

TEST(HostFaultFolders, ReadOnlyFolderTakesNoOutput)
{
    std::string note;
    const std::string readOnly = FaultFolder("READONLY", &note);
    if (readOnly.empty())
        GTEST_SKIP() << "no read-only folder: " << note
                     << "; host_faults_test makes the fault at monohost's write seam instead";
    const std::string input = InputFolder("read_only");
    const Snapshot inputs = TakeSnapshot(input);
    const Snapshot before = TakeSnapshot(readOnly);
    ASSERT_EQ(before, (Snapshot{{"out.png", Bytes(earlierOutput)}}));

    const FolderCase cases[] = {{"a new output", "new.png"}, {"over an earlier output", "out.png"},
                                {"another format", "new.tif"}};
    for (const FolderCase& c : cases) {
        const std::string output = readOnly + "\\" + c.output;
        ExpectRefused(Filter(input, output), output, "access denied", c.name);
        ExpectSame(TakeSnapshot(readOnly), before, c.name);
        ExpectSame(TakeSnapshot(input), inputs, c.name);
    }
}

TEST(HostFaultFolders, FullDiskTakesNoOutput)
{
    std::string note;
    const std::string full = FaultFolder("FULL", &note);
    if (full.empty())
        GTEST_SKIP() << "no full disk: " << note << "; host_faults_test makes the fault at monohost's write seam instead";
    const std::string input = InputFolder("full");
    const Snapshot inputs = TakeSnapshot(input);
    const Snapshot before = TakeSnapshot(full);
    ASSERT_EQ(before, (Snapshot{{"out.png", Bytes(earlierOutput)}}));

    // A small image fits: the folder takes writes, only not big ones.
    const std::string small = FreshFolder("small");
    ASSERT_TRUE(WriteTestImage(small + "\\in.png", PatternImage(8, 8, 3)));
    const HostRun fits = Filter(small, full + "\\small.png");
    EXPECT_EQ(fits.exitCode, 0) << fits.err;
    EXPECT_TRUE(FileExists(full + "\\small.png"));
    DeleteFileA((full + "\\small.png").c_str());

    const FolderCase cases[] = {{"png over an earlier output", "out.png"}, {"new png", "new.png"},
                                {"tiff", "new.tif"}, {"bitmap", "new.bmp"}, {"gif", "new.gif"}};
    for (const FolderCase& c : cases) {
        const std::string output = full + "\\" + c.output;
        ExpectRefused(Filter(input, output), output, "the disk is full", c.name);
        ExpectSame(TakeSnapshot(full), before, c.name);
        ExpectSame(TakeSnapshot(input), inputs, c.name);
    }
}

struct SeamCase {
    const char* name;
    const char* fault;
    const char* output;
    const char* cause;
};

TEST(HostFaults, InjectedWriteFaultsLeaveNothingBehind)
{
    const SeamCase cases[] = {
        {"read-only folder, new output", "read-only-folder", "new.png", "access denied"},
        {"read-only folder, earlier output", "read-only-folder", "out.png", "access denied"},
        {"disk full before the first byte", "disk-full:0", "out.png", "the disk is full"},
        {"disk full in the header", "disk-full:20", "out.bmp", "the disk is full"},
        {"disk full amid a png", "disk-full:4000", "out.png", "the disk is full"},
        {"disk full amid a tiff", "disk-full:4000", "out.tif", "the disk is full"},
        {"disk full amid a new gif", "disk-full:4000", "new.gif", "the disk is full"},
        {"disk full amid a new jpeg", "disk-full:4000", "new.jpg", "the disk is full"},
    };
    const std::string folder = InputFolder("seam");
    const Snapshot before = TakeSnapshot(folder);
    for (const SeamCase& c : cases) {
        const std::string output = folder + "\\" + c.output;
        ExpectRefused(Filter(folder, output, c.fault), output, c.cause, c.name);
        ExpectSame(TakeSnapshot(folder), before, c.name);
    }
}

TEST(HostFaults, AFullDiskIsCaughtToTheLastByte)
{
    // The output exactly fills the room left: written. One byte less: the
    // output is refused and the one already there stays.
    const std::string folder = InputFolder("last_byte");
    for (const char* extension : {".png", ".tif", ".bmp", ".gif", ".jpg"}) {
        const std::string reference = folder + "\\reference" + extension;
        const std::string output = folder + "\\fit" + extension;
        const HostRun plain = Filter(folder, reference);
        ASSERT_EQ(plain.exitCode, 0) << plain.err;
        const std::vector<unsigned char> bytes = FileBytes(reference);
        ASSERT_GT(bytes.size(), 1000u) << extension;

        const HostRun exact = Filter(folder, output, "disk-full:" + std::to_string(bytes.size()));
        EXPECT_EQ(exact.exitCode, 0) << extension << ": " << exact.err;
        EXPECT_EQ(exact.err, "") << extension;
        EXPECT_TRUE(FileBytes(output) == bytes) << extension << ": not the bytes of the plain run";

        const Snapshot before = TakeSnapshot(folder);
        const HostRun shortRun = Filter(folder, output, "disk-full:" + std::to_string(bytes.size() - 1));
        ExpectRefused(shortRun, output, "the disk is full", extension);
        ExpectSame(TakeSnapshot(folder), before, extension);
    }
}

}  // namespace
