/*
 * Checks how the three integers of the global monoSettings travel to and from zq_mono.dat. The
 * fixture gives each test a folder without that file; a test then writes raw bytes or calls
 * SaveSettings, and LoadSettings puts the result into monoSettings for ExpectSettings to compare.
 * The global keeps its values from one test to the next, so a test whose result depends on the
 * former values sets them first. The path tests work at the exact length where a directory stops
 * being accepted.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "colour/monotone.h"
#include "settings/settings.h"
#include "tests/support/fake_host.h"

namespace {

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = MakeTempFolder("zq_settings");
        DeleteFileA(Path().c_str());
    }
    void TearDown() override { DeleteFileA(Path().c_str()); }
    std::string Path() const { return folder + "zq_mono.dat"; }
    void WriteBytes(const std::vector<unsigned char>& bytes) const
    {
        // Binary mode keeps the bytes as given; in text mode Windows would write the value 10 as
        // the two bytes 13, 10. The temporary stream closes at the end of the statement, so the
        // file is complete before a load.
        std::ofstream(Path(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      std::streamsize(bytes.size()));
    }
    std::vector<unsigned char> ReadBytes() const
    {
        std::ifstream file(Path(), std::ios::binary);
        return std::vector<unsigned char>((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    }
    std::string folder;
};

void ExpectSettings(int mode, int hue, int saturation)
{
    EXPECT_EQ(monoSettings.mode, mode);
    EXPECT_EQ(monoSettings.hue, hue);
    EXPECT_EQ(monoSettings.saturation, saturation);
}

TEST_F(SettingsFile, NoFileGivesTheDefaults)
{
    // All three differ from the defaults, so a load that leaves a field alone is noticed.
    monoSettings = {3, 77, 9};
    EXPECT_EQ(LoadSettings(folder.c_str()), 1);
    ExpectSettings(0, 0, 100);
}

TEST_F(SettingsFile, TwelveByteFileLittleEndian)
{
    WriteBytes({4, 0, 0, 0, 200, 0, 0, 0, 50, 0, 0, 0});
    EXPECT_EQ(LoadSettings(folder.c_str()), 1);
    ExpectSettings(4, 200, 50);
    // The low byte comes first: 00 00 00 80 is 0x80000000, the smallest int. Nothing is clamped on
    // loading.
    WriteBytes({7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80});
    LoadSettings(folder.c_str());
    ExpectSettings(7, -1, INT32_MIN);  // taken as they are
}

TEST_F(SettingsFile, ShortFileReplacesOnlyItsLeadingBytes)
{
    monoSettings = {0x11111111, 0x22222222, 0x33333333};
    // Four bytes give mode 3; the fifth replaces just the low byte of 0x22222222, which makes
    // 0x2222222C.
    WriteBytes({3, 0, 0, 0, 0x2C});
    LoadSettings(folder.c_str());
    ExpectSettings(3, 0x2222222C, 0x33333333);
    // An empty file changes nothing, unlike a missing one, which brings back 0, 0, 100.
    WriteBytes({});
    LoadSettings(folder.c_str());
    ExpectSettings(3, 0x2222222C, 0x33333333);
}

TEST_F(SettingsFile, LongerFileGivesItsFirstTwelveBytes)
{
    WriteBytes({2, 0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 99, 99, 99, 99});
    LoadSettings(folder.c_str());
    ExpectSettings(2, 10, 20);
}

TEST_F(SettingsFile, SaveWritesTheTwelveBytesAndLoadReadsThemBack)
{
    monoSettings = {4, 359, -2};
    EXPECT_EQ(SaveSettings(folder.c_str()), 1);
    // 359 is 0x167, stored as 67 01 00 00, and -2 is stored as FE FF FF FF.
    EXPECT_EQ(ReadBytes(), (std::vector<unsigned char>{4, 0, 0, 0, 0x67, 1, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
    monoSettings = {0, 0, 0};
    LoadSettings(folder.c_str());
    ExpectSettings(4, 359, -2);
    // Saving again truncates: still exactly 12 bytes.
    WriteBytes(std::vector<unsigned char>(40, 0xAB));
    EXPECT_EQ(SaveSettings(folder.c_str()), 1);
    EXPECT_EQ(ReadBytes().size(), 12u);
}

TEST_F(SettingsFile, SaveIntoAMissingFolderFails)
{
    const std::string missing = folder + "no_such_folder\\";
    EXPECT_EQ(SaveSettings(missing.c_str()), 0);
}

// A folder whose name, with its trailing separator, is exactly `length` bytes.
std::string FolderOfLength(const std::string& base, size_t length)
{
    std::string path = base;
    while (path.size() < length) {
        const size_t room = length - path.size();
        // Each step adds at most 60 bytes with its separator, and the last adds exactly what is
        // left. From a base of 40 bytes to 244 the steps are 60, 60, 60 and 24.
        std::string part(room > 60 ? 59 : room - 1, 'd');
        path += part + "\\";
        // CreateDirectory makes one level per call, so every level is created on the way down.
        CreateDirectoryA(path.c_str(), nullptr);
    }
    return path;
}

TEST_F(SettingsFile, LongestDirectoryThatFitsTheBuffer)
{
    // 244 bytes plus the 11 of "zq_mono.dat" make 255, or 256 with the closing zero. The next test
    // shows that 245 is already refused.
    const std::string directory = FolderOfLength(folder, 244);
    ASSERT_EQ(directory.size(), 244u);
    // Makes sure the folder exists, so a failed save cannot be blamed on a missing one.
    ASSERT_NE(GetFileAttributesA(directory.c_str()), INVALID_FILE_ATTRIBUTES);
    monoSettings = {1, 2, 3};
    EXPECT_EQ(SaveSettings(directory.c_str()), 1);
    monoSettings = {0, 0, 0};
    LoadSettings(directory.c_str());
    ExpectSettings(1, 2, 3);
    // TearDown deletes only the file directly in the fixture's folder, not this nested one.
    DeleteFileA((directory + "zq_mono.dat").c_str());
}

TEST_F(SettingsFile, DirectoryTooLongForTheBufferNamesNoFile)
{
    // Whatever a truncated path would have named must not be opened or made.
    const std::string base = FolderOfLength(folder, 200);
    for (size_t length : {245u, 246u, 300u, 4000u}) {
        // No separator follows the z's, so they would become the start of a file name inside the
        // existing folder base. A file made from a cut path would therefore appear in the listing
        // below.
        std::string directory = base + std::string(length - base.size(), 'z');
        monoSettings = {4, 200, 50};
        EXPECT_EQ(SaveSettings(directory.c_str()), 0) << length;
        // Loading reports 1 and sets the defaults, just as for a missing file, while saving
        // reports 0.
        EXPECT_EQ(LoadSettings(directory.c_str()), 1);
        ExpectSettings(0, 0, 100);
    }
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((base + "*").c_str(), &found);
    int entries = 0;
    if (search != INVALID_HANDLE_VALUE) {
        do
            entries += strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0;
        while (FindNextFileA(search, &found));
        FindClose(search);
    }
    EXPECT_EQ(entries, 0) << "a file was created in " << base;
}

TEST_F(SettingsFile, NullDirectory)
{
    monoSettings = {4, 200, 50};
    EXPECT_EQ(SaveSettings(nullptr), 0);
    EXPECT_EQ(LoadSettings(nullptr), 1);
    ExpectSettings(0, 0, 100);
}

}  // namespace
