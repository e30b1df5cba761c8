// The module's dialog answered with --accept or --cancel is never shown: the
// stand-in module's dialog (a template with WS_VISIBLE, as the real one has)
// notes every time it was visible, and monohost's answers must leave no such
// note, in a batch and for FilterOption alike, while a person's answer (the
// control) does. The answers must still do what they say.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/host/support/host_runner.h"
#include "tests/host/support/test_images.h"

namespace {

std::string AsText(const std::vector<unsigned char>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

int CountOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

struct AnswerCase {
    const char* name;
    const char* option;  // --accept or --cancel, or null for a person
    int personAnswer;    // IDOK or IDCANCEL, for a person
    int filtered;        // the images come out written
    int exitCode;
    int shown;           // the dialog was on the screen
};

const AnswerCase answerCases[] = {
    {"--accept", "--accept", 0, 1, 0, 0},
    {"--cancel", "--cancel", 0, 0, 2, 0},
    {"a person presses OK", nullptr, IDOK, 1, 0, 1},
};

TEST(HostDialogAnswer, AnsweredDialogsOfABatchAreNeverShown)
{
    int index = 0;
    for (const AnswerCase& test : answerCases) {
        const std::string folder = FreshFolder("batch_" + std::to_string(index++));
        const std::string in = folder + "\\in", out = folder + "\\out", settings = folder + "\\s";
        CreateDirectoryA(in.c_str(), nullptr);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(WriteTestImage(in + "\\" + std::to_string(i) + ".png", PatternImage(20 + i, 9, 3)));
        std::vector<std::string> args = {"--jobs", "1", "--module", BinFolder() + "fake_dialog_filter.dll",
                                         "--settings-dir", settings, in, out};
        if (test.option != nullptr)
            args.insert(args.begin(), test.option);
        const HostRun run = RunHost(args, test.personAnswer);
        EXPECT_EQ(run.exitCode, test.exitCode) << test.name << "\n" << run.err;
        const std::string log = AsText(FileBytes(settings + "\\fake_filter.log"));
        // A batch's first image is answered as asked; the others with OK.
        EXPECT_EQ(CountOf(log, "proc OK"), test.filtered ? 3 : 0) << test.name << "\n" << log;
        EXPECT_EQ(CountOf(log, "proc Cancel"), test.filtered ? 0 : 1) << test.name << "\n" << log;
        EXPECT_EQ(FolderEntries(out).size(), test.filtered ? 3u : 0u) << test.name;
        const std::string shown = AsText(FileBytes(settings + "\\fake_shown.log"));
        if (test.shown)
            EXPECT_NE(shown, "") << test.name << ": the control's dialog was not seen on the screen";
        else
            EXPECT_EQ(shown, "") << test.name << ": the dialog was shown";
    }
}

TEST(HostDialogAnswer, AnsweredSettingsDialogIsNeverShown)
{
    const char* const answers[] = {"--accept", "--cancel"};
    for (const char* answer : answers) {
        const std::string settings = FreshFolder(std::string("option") + answer);
        const HostRun run = RunHost({answer, "--option", "--module", BinFolder() + "fake_dialog_filter.dll",
                                     "--settings-dir", settings});
        EXPECT_EQ(run.exitCode, 0) << answer << "\n" << run.err;
        EXPECT_EQ(AsText(FileBytes(settings + "\\fake_filter.log")),
                  std::string(answer) == "--accept" ? "option OK\n" : "option Cancel\n")
            << answer;
        EXPECT_EQ(AsText(FileBytes(settings + "\\fake_shown.log")), "") << answer << ": the dialog was shown";
    }
}

}  // namespace
