// monohost --version: its own version and the module's, read from the module
// file's version resource without loading the module.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/host/support/host_runner.h"
#include "tests/support/source_tree.h"

namespace {

struct VersionCase {
    const char* name;
    std::string module;  // empty: monohost's default, ZQ_MONO.dll beside it
    int exitCode;
    std::string moduleLine;  // after "module PATH: " on stdout; empty: none
    const char* cause;       // in the one line on stderr; null: no line
};

TEST(HostVersion, NamesBothVersionsOrSaysWhyNot)
{
    const std::string version = ProjectVersion();
    ASSERT_FALSE(version.empty()) << "no project(zq_mono VERSION x.y.z) in CMakeLists.txt";
    const std::string bin = BinFolder();
    const VersionCase cases[] = {
        {"the module beside monohost", "", 0, version, nullptr},
        {"the same module named", bin + "ZQ_MONO.dll", 0, version, nullptr},
        {"a module without a version resource", bin + "fake_stray_filter.dll", 0, "no version resource", nullptr},
        // Its DllMain refuses to load: its version is read all the same,
        // since the file is never loaded to run.
        {"a module that refuses to load", bin + "fake_init_fails_filter.dll", 0, "no version resource", nullptr},
        {"a missing module", bin + "no_such_module.dll", 1, "", "no such file"},
        {"a folder", bin.substr(0, bin.size() - 1), 1, "", "is a folder, not a module file"},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--version"};
        if (!c.module.empty())
            args.insert(args.end(), {"--module", c.module});
        const HostRun run = RunHost(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        std::string out = "monohost " + version + "\n";
        const std::string path = c.module.empty() ? bin + "ZQ_MONO.dll" : c.module;
        if (!c.moduleLine.empty())
            out += "module " + path + ": " + c.moduleLine + "\n";
        EXPECT_EQ(run.out, out);
        if (c.cause) {
            EXPECT_EQ(CountLines(run.err), 1) << run.err;
            EXPECT_EQ(run.err.rfind("monohost: " + path + ": ", 0), 0u) << run.err;
            EXPECT_NE(run.err.find(c.cause), std::string::npos) << run.err;
        } else {
            EXPECT_EQ(run.err, "");
        }
    }
}

TEST(HostVersion, TakesNoImageFiles)
{
    const HostRun run = RunHost({"--version", "in.png", "out.png"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("--version take no image files"), std::string::npos) << run.err;
}

TEST(HostVersion, HelpNamesIt)
{
    const HostRun run = RunHost({"--help"});
    EXPECT_NE(run.out.find("--version"), std::string::npos) << run.out;
}

}  // namespace
