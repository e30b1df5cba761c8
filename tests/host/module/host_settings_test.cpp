// monohost's settings file and folder at their edges: files shorter and
// longer than the 12-byte record, as monohost and as the module read them,
// and a folder name at the module's limit of 244 bytes and one byte over.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/host/support/host_runner.h"
#include "tests/host/support/test_images.h"

namespace {

const std::string held = SettingsBytes(4, 200, 50);

struct FileCase {
    const char* name;
    bool present;
    std::string before;
    std::vector<std::string> args;
    std::string after;
    const char* described;  // what monohost prints of the file afterwards
};

TEST(HostSettings, ShortEmptyAndLongerFiles)
{
    const FileCase cases[] = {
        // The options change the fields they name and keep the others as
        // the module reads them: what a shorter file holds, zeros behind it.
        {"no file", false, "", {"--mode", "3"}, SettingsBytes(3, 0, 100), "mode 3 (hue), hue 0, saturation 100"},
        {"empty file", true, "", {"--mode", "3"}, SettingsBytes(3, 0, 0), "mode 3 (hue), hue 0, saturation 0"},
        {"the mode alone", true, held.substr(0, 4), {"--hue", "30"}, SettingsBytes(4, 30, 0),
         "mode 4 (hue-saturation), hue 30, saturation 0"},
        {"mode and hue", true, held.substr(0, 8), {"--saturation", "55"}, SettingsBytes(4, 200, 55),
         "mode 4 (hue-saturation), hue 200, saturation 55"},
        {"one byte short", true, held.substr(0, 11), {"--mode", "1"}, SettingsBytes(1, 200, 50),
         "mode 1 (rgb-balanced), hue 200, saturation 50"},
        {"whole", true, held, {"--mode", "1"}, SettingsBytes(1, 200, 50),
         "mode 1 (rgb-balanced), hue 200, saturation 50"},
        {"longer: its first 12 bytes", true, held + "tail", {"--hue", "7"}, SettingsBytes(4, 7, 50),
         "mode 4 (hue-saturation), hue 7, saturation 50"},
        // The module, loaded afresh, reads what a file holds over a zeroed
        // record; OK in its dialog saves that as a whole record.
        {"module, empty file", true, "", {"--option", "--accept"}, SettingsBytes(0, 0, 0),
         "mode 0 (weighted), hue 0, saturation 0"},
        {"module, the mode alone", true, held.substr(0, 4), {"--option", "--accept"}, SettingsBytes(4, 0, 0),
         "mode 4 (hue-saturation), hue 0, saturation 0"},
        {"module cancelled, the mode alone", true, held.substr(0, 4), {"--option", "--cancel"}, held.substr(0, 4),
         "mode 4 (hue-saturation), hue 0, saturation 0 (the file holds 4 of its 12 bytes; the module reads the "
         "rest as 0)"},
        {"module, longer", true, held + "tail", {"--option", "--accept"}, held,
         "mode 4 (hue-saturation), hue 200, saturation 50"},
    };
    int index = 0;
    for (const FileCase& test : cases) {
        const std::string folder = FreshFolder("file_" + std::to_string(index++));
        const std::string file = folder + "\\zq_mono.dat";
        if (test.present) {
            ASSERT_TRUE(PutFileBytes(file, test.before)) << test.name;
        }
        std::vector<std::string> args = {"--settings-dir", folder};
        args.insert(args.end(), test.args.begin(), test.args.end());
        const HostRun run = RunHost(args);
        EXPECT_EQ(run.exitCode, 0) << test.name << "\n" << run.err;
        EXPECT_EQ(run.err, "") << test.name;
        EXPECT_EQ(FileText(file), test.after) << test.name;
        EXPECT_NE(run.out.find("zq_mono.dat: " + std::string(test.described) + "\n"), std::string::npos)
            << test.name << "\n" << run.out;
    }
}

// `base` followed by one folder whose name makes the whole, with the
// separator the module is given, `bytes` long.
std::string FolderNameOfLength(const std::string& base, size_t bytes)
{
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(base.c_str(), sizeof full, full, nullptr);
    const std::string parent = std::string(full, length) + "\\";
    if (parent.size() + 2 > bytes)
        return "";
    return parent + std::string(bytes - parent.size() - 1, 'f');
}

struct FolderCase {
    const char* name;
    size_t bytes;         // with the separator
    bool separatorGiven;  // spelt with its trailing separator
    bool fits;
};

TEST(HostSettings, AFolderNameOf244BytesIsTakenAnd245Refused)
{
    const FolderCase cases[] = {
        {"244 bytes", 244, false, true},
        {"244 bytes, spelt with the separator", 244, true, true},
        {"245 bytes", 245, false, false},
    };
    int index = 0;
    for (const FolderCase& test : cases) {
        const std::string base = FreshFolder("folder_" + std::to_string(index++));
        const std::string folder = FolderNameOfLength(base, test.bytes);
        ASSERT_EQ(folder.size() + 1, test.bytes) << test.name << ": the test folder's parent is too long";
        const std::string spelt = test.separatorGiven ? folder + "\\" : folder;
        const std::string file = folder + "\\zq_mono.dat";

        HostRun run = RunHost({"--settings-dir", spelt, "--mode", "3", "--hue", "120"});
        if (!test.fits) {
            EXPECT_EQ(run.exitCode, 1) << test.name;
            EXPECT_EQ(CountLines(run.err), 1) << test.name << "\n" << run.err;
            EXPECT_EQ(run.err.rfind("monohost: " + spelt + ": ", 0), 0u) << test.name << "\n" << run.err;
            EXPECT_NE(run.err.find("is 245 bytes long with its separator; the module takes at most 244\n"),
                      std::string::npos)
                << test.name << "\n" << run.err;
            EXPECT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES) << test.name << ": created";
            continue;
        }
        EXPECT_EQ(run.exitCode, 0) << test.name << "\n" << run.err;
        EXPECT_EQ(FileText(file), SettingsBytes(3, 120, 100)) << test.name;

        // The module, given the same name, saves its own choice there.
        ASSERT_TRUE(DeleteFileA(file.c_str())) << test.name;
        run = RunHost({"--settings-dir", spelt, "--option", "--accept"});
        EXPECT_EQ(run.exitCode, 0) << test.name << "\n" << run.err;
        EXPECT_EQ(FileText(file), SettingsBytes(0, 0, 100)) << test.name << ": the module saved no file";
    }
}

}  // namespace
