// monohost's options: the settings file, the dialog's answers, the title,
// FilterOption alone, and batches of images.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "tests/host/support/host_runner.h"
#include "tests/host/support/test_images.h"

namespace {

// Takes the whole range, so zero bytes inside the data are kept, as the comparison with the binary
// settings file needs.
std::string AsString(const std::vector<unsigned char>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

std::string FakeDialogModule()
{
    return BinFolder() + "fake_dialog_filter.dll";
}

// The fake module writes its log into the settings folder it is given. Tests therefore use one
// settings folder for each run whose calls they want to see alone.
std::string FakeLog(const std::string& settings)
{
    return AsString(FileBytes(settings + "\\fake_filter.log"));
}

// Works on its own copy and leaves the caller's image as it was. Every byte b becomes 255 - b, for
// instance 200 becomes 55, which is the result the tests expect of the fake module.
TestImage Inverted(TestImage image)
{
    for (unsigned char& byte : image.pixels)
        byte = static_cast<unsigned char>(255 - byte);
    return image;
}

// Compares exact pixels, so it suits only formats that lose nothing, such as the PNG, BMP and TIFF
// outputs here. An unreadable or missing file gives 0 instead of ending the test.
int SameImage(const std::string& path, const TestImage& want)
{
    TestImage got;
    return ReadTestImage(path, want.channels, &got) && got.width == want.width && got.height == want.height &&
           got.pixels == want.pixels;
}

struct SettingsCase {
    const char* name;
    // The 12 bytes may include zeros, so they must be read by length and not as a C string. The
    // pointer is borrowed, and the string behind it has to outlive the table.
    const char* before;  // the file's 12 bytes beforehand, or null for none
    std::vector<std::string> args;
    // Equal to `before` means that the host must refuse the options; with no file beforehand, an
    // empty string means that none may appear.
    std::string after;
};

// Runs with settings options and no image. Accepted values are stored over the earlier ones, or
// over the defaults; a refused value leaves the file untouched.
TEST(HostOptions, SettingsOptionsWriteTheTwelveByteFile)
{
    const std::string earlier = SettingsBytes(4, 10, 20);
    // The rows without a file show the defaults, hue 0 and saturation 100. In the row with --mode
    // 2 and --hue -1 the mode is valid, yet it must not be stored: one bad value stops the whole
    // write.
    const SettingsCase cases[] = {
        {"no file: defaults for the rest", nullptr, {"--mode", "3", "--hue", "200"}, SettingsBytes(3, 200, 100)},
        {"one field changes", earlier.c_str(), {"--saturation", "55"}, SettingsBytes(4, 10, 55)},
        {"mode by name, extremes", nullptr, {"--mode", "hue-saturation", "--hue=359", "--saturation", "0"},
         SettingsBytes(4, 359, 0)},
        {"every mode name", nullptr, {"--mode", "rgb-balanced"}, SettingsBytes(1, 0, 100)},
        {"weighted", earlier.c_str(), {"--mode", "weighted"}, SettingsBytes(0, 10, 20)},
        {"brightness", nullptr, {"--mode", "brightness"}, SettingsBytes(2, 0, 100)},
        {"hue", nullptr, {"--mode", "hue", "--hue", "0"}, SettingsBytes(3, 0, 100)},
        {"out of range: nothing written", earlier.c_str(), {"--mode", "2", "--hue", "-1"}, earlier},
        {"saturation too high", earlier.c_str(), {"--saturation", "101"}, earlier},
        {"no such mode", nullptr, {"--mode", "sepia"}, ""},
    };
    int index = 0;
    for (const SettingsCase& test : cases) {
        const std::string folder = FreshFolder("settings_" + std::to_string(index++));
        if (test.before != nullptr)
            PutFileBytes(folder + "\\zq_mono.dat", std::string(test.before, 12));
        std::vector<std::string> args = {"--settings-dir", folder};
        args.insert(args.end(), test.args.begin(), test.args.end());
        const HostRun run = RunHost(args);
        // Success is derived from the row: it is expected exactly when the file should change.
        // With saturation 101, `after` equals `earlier`, so valid is 0 and the run must exit with
        // 1 and one error line. A row that succeeds without changing the file cannot be written
        // this way.
        const int valid = test.after != (test.before ? std::string(test.before, 12) : std::string());
        EXPECT_EQ(run.exitCode, valid ? 0 : 1) << test.name << "\n" << run.err;
        EXPECT_EQ(CountLines(run.err), valid ? 0 : 1) << test.name << "\n" << run.err;
        EXPECT_EQ(AsString(FileBytes(folder + "\\zq_mono.dat")), test.after) << test.name;
        if (valid) {
            EXPECT_NE(run.out.find("zq_mono.dat: mode "), std::string::npos) << test.name << "\n" << run.out;
        }
    }
}

// Runs without --settings-dir, so it works on the real folder of whoever runs the tests: save,
// delete, run, check, restore. Only EXPECT is used after the file is deleted, so a failed check
// cannot skip the restoring at the end.
TEST(HostOptions, TheDefaultSettingsFolderIsPerUserAndCreated)
{
    wchar_t* appData = nullptr;
    ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &appData)));
    char narrow[MAX_PATH];
    // The helpers and the A functions below take narrow paths, hence the conversion to the ANSI
    // code page. The shell allocated the wide string, so it is freed with CoTaskMemFree once
    // converted.
    WideCharToMultiByte(CP_ACP, 0, appData, -1, narrow, sizeof narrow, nullptr, nullptr);
    CoTaskMemFree(appData);
    const std::string folder = std::string(narrow) + "\\ZQ_MONO";
    const std::string file = folder + "\\zq_mono.dat";
    // This is the user's own file: put it back afterwards.
    const int hadFile = FileExists(file);
    // Has to be read before the deletion below, as this is the only copy of the user's settings.
    const std::vector<unsigned char> saved = FileBytes(file);
    DeleteFileA(file.c_str());
    // RemoveDirectoryA succeeds only on an empty folder, so other files of the user stay where
    // they are and `removed` is then 0.
    const int removed = RemoveDirectoryA(folder.c_str());

    const HostRun run = RunHost({"--mode", "2", "--hue", "7", "--saturation", "9"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(AsString(FileBytes(file)), SettingsBytes(2, 7, 9));
    // Only when the folder was really taken away is it certain that this run had to create it, and
    // only then is its name expected in the output.
    if (removed) {
        EXPECT_NE(run.out.find(folder), std::string::npos) << run.out;
    }

    if (hadFile)
        PutFileBytes(file, AsString(saved));
    else
        DeleteFileA(file.c_str());
    if (removed && !hadFile)
        RemoveDirectoryA(folder.c_str());
}

TEST(HostOptions, TheModuleGetsAFullFolderNameWithItsSeparator)
{
    const std::string folder = FreshFolder("separator");
    ASSERT_TRUE(WriteTestImage(folder + "\\in.png", PatternImage(5, 4, 3)));
    // Forward slashes, no separator at the end, two levels that do not exist.
    std::string spelt = folder + "/made/here";
    const HostRun run = RunHost({"--module", FakeDialogModule(), "--settings-dir", spelt, "--accept",
                                 folder + "\\in.png", folder + "\\out.png"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The log shows the name as the module received it: backslashes throughout, one separator at
    // the end and both missing levels created. It also fixes the order, with the directory passed
    // before the filter is called.
    EXPECT_EQ(FakeLog(folder + "\\made\\here"), "directory " + folder + "\\made\\here\\\nproc OK\n");
}

TEST(HostOptions, TitleNamesTheModule)
{
    HostRun run = RunHost({"--title"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Monotone\n");
    // The title comes from the module itself, so another module gives another text.
    run = RunHost({"--title", "--module", FakeDialogModule()});
    EXPECT_EQ(run.out, "Fake filter\n");
    // This module has a title but no FilterProc, and the host must refuse it even when only the
    // title is asked for.
    run = RunHost({"--title", "--module", BinFolder() + "fake_title_only_filter.dll"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("it has no export FilterProc"), std::string::npos) << run.err;
}

TEST(HostOptions, HelpDocumentsTheOptions)
{
    const HostRun run = RunHost({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* option : {"--module", "--settings-dir", "--mode", "--hue", "--saturation", "--accept",
                               "--cancel", "--option", "--title", "--format", "--jobs", "--help", "Batch:", "Exit status:"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
}

TEST(HostOptions, AcceptAndCancelAnswerTheDialog)
{
    const std::string folder = FreshFolder("answers");
    const TestImage source = PatternImage(9, 7, 3);
    ASSERT_TRUE(WriteTestImage(folder + "\\in.png", source));
    const std::vector<unsigned char> input = FileBytes(folder + "\\in.png");
    // Stands at the cancelled run's output path, to show that Cancel does not touch an earlier
    // result.
    PutFileBytes(folder + "\\kept.png", "an earlier result");

    HostRun run = RunHost({"--module", FakeDialogModule(), "--settings-dir", folder + "\\a", "--accept",
                           folder + "\\in.png", folder + "\\out.png"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(SameImage(folder + "\\out.png", Inverted(source)));
    EXPECT_NE(FakeLog(folder + "\\a").find("proc OK\n"), std::string::npos);

    // Listed after the accepted run, so out.png and the folder "a" are already part of the
    // comparison.
    const std::vector<std::string> before = FolderEntries(folder);
    run = RunHost({"--module", FakeDialogModule(), "--settings-dir", folder + "\\c", "--cancel",
                   folder + "\\in.png", folder + "\\kept.png"});
    // Cancelling has an exit status of its own, 2, apart from the 1 for errors, so that scripts
    // can tell them apart.
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(CountLines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find("in.png: cancelled in the dialog"), std::string::npos) << run.err;
    EXPECT_NE(FakeLog(folder + "\\c").find("proc Cancel\n"), std::string::npos);
    EXPECT_EQ(AsString(FileBytes(folder + "\\kept.png")), "an earlier result");
    EXPECT_EQ(FileBytes(folder + "\\in.png"), input);
    std::vector<std::string> after = FolderEntries(folder);
    after.erase(std::remove(after.begin(), after.end(), "c"), after.end());
    EXPECT_EQ(after, before) << "a cancelled run leaves no file behind";

    // No images are given: --option opens only the module's settings dialog. Cancel is a normal
    // answer there, so both runs must exit with 0, unlike a cancelled filter run.
    run = RunHost({"--module", FakeDialogModule(), "--settings-dir", folder + "\\o", "--option", "--accept"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    run = RunHost({"--module", FakeDialogModule(), "--settings-dir", folder + "\\o", "--option", "--cancel"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Both runs share the folder "o" and the log is appended to, so it holds the two answers in
    // order.
    EXPECT_EQ(FakeLog(folder + "\\o"), "option OK\noption Cancel\n");
    // `run` holds the second call by now. The fake module saves no settings, and the host must say
    // so instead of printing values.
    EXPECT_NE(run.out.find("no settings file in "), std::string::npos) << run.out;
}

TEST(HostOptions, CancelLeavesNoOutputWithTheRealModule)
{
    const std::string folder = FreshFolder("real_cancel");
    ASSERT_TRUE(WriteTestImage(folder + "\\in.bmp", PatternImage(12, 8, 3)));
    const std::vector<unsigned char> input = FileBytes(folder + "\\in.bmp");
    const HostRun run =
        RunHost({"--settings-dir", folder + "\\settings", "--cancel", folder + "\\in.bmp", folder + "\\out.bmp"});
    EXPECT_EQ(FileBytes(folder + "\\in.bmp"), input);
    // Tells a real Cancel from a module that never showed its dialog and so had nothing to answer.
    EXPECT_EQ(run.err.find("the module showed no dialog"), std::string::npos) << run.err;
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_FALSE(FileExists(folder + "\\out.bmp"));
    // The settings folder itself is created, but it must stay empty.
    EXPECT_EQ(FolderEntries(folder + "\\settings"), std::vector<std::string>()) << "Cancel saves no settings";
}

TEST(HostOptions, OptionCallsFilterOptionOfTheRealModule)
{
    const std::string folder = FreshFolder("real_option");
    // Values that differ from the default hue 0 and saturation 100, so the line printed below can
    // only come from this file, read and accepted unchanged.
    PutFileBytes(folder + "\\zq_mono.dat", SettingsBytes(4, 200, 50));
    const HostRun run = RunHost({"--settings-dir", folder, "--option", "--accept"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("zq_mono.dat: mode 4 (hue-saturation), hue 200, saturation 50"), std::string::npos)
        << run.out;
}

TEST(HostBatch, PairsAreFilteredWithTheSameSettings)
{
    const std::string folder = FreshFolder("pairs");
    const TestImage first = PatternImage(13, 6, 3), second = PatternImage(6, 13, 3);
    ASSERT_TRUE(WriteTestImage(folder + "\\a.png", first));
    ASSERT_TRUE(WriteTestImage(folder + "\\b.bmp", second));
    // Four pairs, the third with a missing input. The first image comes again in the last pair,
    // after the failure, to show that the batch goes on and that one input may serve two outputs.
    const HostRun run = RunHost({"--settings-dir", folder + "\\s", "--mode", "4", "--hue", "30", "--saturation",
                                 "45", "--accept", folder + "\\a.png", folder + "\\a_out.bmp", folder + "\\b.bmp",
                                 folder + "\\b_out.png", folder + "\\none.png", folder + "\\c_out.png",
                                 folder + "\\a.png", folder + "\\d_out.tif"});
    // The missing one fails alone; the others are done.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(CountLines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find("none.png: no such file"), std::string::npos) << run.err;
    EXPECT_TRUE(SameImage(folder + "\\a_out.bmp", Transformed(first, 4, 30, 45)));
    EXPECT_TRUE(SameImage(folder + "\\b_out.png", Transformed(second, 4, 30, 45)));
    EXPECT_TRUE(SameImage(folder + "\\d_out.tif", Transformed(first, 4, 30, 45)));
    // The failed pair must not leave an empty or partial output.
    EXPECT_FALSE(FileExists(folder + "\\c_out.png"));
}

TEST(HostBatch, FolderToFolder)
{
    const std::string folder = FreshFolder("folders");
    CreateDirectoryA((folder + "\\in").c_str(), nullptr);
    // A folder within the input folder, with an image in it: three.png must not turn up in the
    // outputs, as the host takes only the top level.
    CreateDirectoryA((folder + "\\in\\nested").c_str(), nullptr);
    const TestImage first = PatternImage(10, 10, 3), second = PatternImage(7, 3, 3);
    ASSERT_TRUE(WriteTestImage(folder + "\\in\\one.png", first));
    ASSERT_TRUE(WriteTestImage(folder + "\\in\\two.bmp", second));
    ASSERT_TRUE(WriteTestImage(folder + "\\in\\nested\\three.png", second));
    PutFileBytes(folder + "\\in\\notes.txt", "not an image");

    HostRun run = RunHost({"--settings-dir", folder + "\\s", "--mode", "2", "--accept", folder + "\\in",
                           folder + "\\out\\same"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Exactly the two images, each under its own name and type; notes.txt is passed over without
    // an error.
    EXPECT_EQ(FolderEntries(folder + "\\out\\same"), (std::vector<std::string>{"one.png", "two.bmp"}));
    EXPECT_TRUE(SameImage(folder + "\\out\\same\\one.png", Transformed(first, 2, 0, 100)));
    EXPECT_TRUE(SameImage(folder + "\\out\\same\\two.bmp", Transformed(second, 2, 0, 100)));

    // Gives no --mode: the settings saved by the first run in the same folder still apply, which
    // is why mode 2 is expected again below.
    run = RunHost({"--settings-dir", folder + "\\s", "--format", "png", "--accept", folder + "\\in",
                   folder + "\\out\\png"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FolderEntries(folder + "\\out\\png"), (std::vector<std::string>{"one.png", "two.png"}));
    EXPECT_TRUE(SameImage(folder + "\\out\\png\\two.png", Transformed(second, 2, 0, 100)));

    // With the same folder on both sides the outputs would replace their own inputs, so the host
    // must refuse.
    run = RunHost({"--settings-dir", folder + "\\s", "--accept", folder + "\\in", folder + "\\in"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("is the input folder"), std::string::npos) << run.err;
}

TEST(HostBatch, ThePersonAnswersOnceAndTheHostTheRest)
{
    const std::string folder = FreshFolder("dialog_once");
    const TestImage source = PatternImage(8, 5, 3);
    // The positions matter further down: args[3] is the settings folder, the inputs stand at 4, 6
    // and 8 and the outputs at 5, 7 and 9.
    std::vector<std::string> args = {"--module", FakeDialogModule(), "--settings-dir", folder + "\\s"};
    for (const char* name : {"a", "b", "c"}) {
        ASSERT_TRUE(WriteTestImage(folder + "\\" + name + ".png", source));
        args.push_back(folder + "\\" + name + ".png");
        args.push_back(folder + "\\" + name + "_out.png");
    }
    // No --accept: the test is the person at the first dialog; the run would
    // hang if the host left the later dialogs to a person.
    HostRun run = RunHost(args, IDOK);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Exactly one dialog was left to the person. The log below still has three entries, so the
    // module was called for every image and the host answered the other two.
    EXPECT_EQ(run.dialogsAnswered, 1);
    EXPECT_EQ(FakeLog(folder + "\\s").size(), std::string("directory " + folder + "\\s\\\nproc OK\n").size() * 3)
        << FakeLog(folder + "\\s");
    for (const char* name : {"a", "b", "c"})
        EXPECT_TRUE(SameImage(folder + "\\" + name + "_out.png", Inverted(source))) << name;

    // Cancel at the first dialog stops the batch.
    args[3] = folder + "\\t";
    // Fresh output names, for instance a.png.cancelled.png, because the first run's outputs still
    // exist and would hide whether this run wrote anything.
    for (size_t i = 5; i < args.size(); i += 2)
        args[i] = args[i - 1] + ".cancelled.png";
    run = RunHost(args, IDCANCEL);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    // A single entry: after the Cancel the module must not be called for the second and third
    // image.
    EXPECT_EQ(FakeLog(folder + "\\t"), "directory " + folder + "\\t\\\nproc Cancel\n");
    for (size_t i = 5; i < args.size(); i += 2)
        EXPECT_FALSE(FileExists(args[i])) << args[i];
}

}  // namespace
