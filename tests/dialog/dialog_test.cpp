// The dialog and the entry points linked into the test program, with every
// GDI object, device context and global block the module takes counted.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "colour/monotone.h"
#include "plugin/host_interface.h"
#include "tests/support/dialog_script.h"
#include "tests/support/fake_host.h"
#include "tests/support/tally_expect.h"

namespace {

// Calls the entry points directly in the test program rather than in the built module. Each test
// begins with no settings file and a fresh 30 x 20 fake host.
class EntryPoints : public ::testing::Test {
protected:
    void SetUp() override
    {
        moduleInstance = GetModuleHandleA(nullptr);  // the template is linked in here
        folder = MakeTempFolder("zq_dialog");
        DeleteFileA((folder + "zq_mono.dat").c_str());
        StartFakeHost(30, 20);
    }
    void TearDown() override
    {
        // ADialogThatCannotBeCreatedCountsAsAccepted points this global at another module, so it
        // is put back for whatever runs next.
        moduleInstance = GetModuleHandleA(nullptr);
        DeleteFileA((folder + "zq_mono.dat").c_str());
        StopFakeHost();
    }
    // A missing file gives an empty vector, so a size of 12 shows that the settings were saved.
    std::vector<unsigned char> ReadSettings() const
    {
        std::ifstream file(folder + "zq_mono.dat", std::ios::binary);
        return std::vector<unsigned char>((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    }
    void WriteSettings(int mode, int hue, int saturation) const
    {
        const int values[3] = {mode, hue, saturation};
        std::ofstream(folder + "zq_mono.dat", std::ios::binary).write(reinterpret_cast<const char*>(values), 12);
    }
    int Filter() const
    {
        return FilterProc(fakeHost.window, fakeHost.size, &fakeHost.putCell, &fakeHost.getCell,
                          folder.c_str());
    }
    std::string folder;
};

// GDI and USER objects of this process as the system counts them; -1 where the
// system does not count (Wine's GetGuiResources is a stub that returns 0).
int GuiResources(DWORD kind)
{
    // A count of 0 is ambiguous by itself. Clearing the error first means that
    // ERROR_CALL_NOT_IMPLEMENTED below can only come from this call.
    SetLastError(0);
    const DWORD count = GetGuiResources(GetCurrentProcess(), kind);
    return count == 0 && GetLastError() == ERROR_CALL_NOT_IMPLEMENTED ? -1 : int(count);
}

TEST_F(EntryPoints, AThousandDialogsLeaveNothingBehind)
{
    // Both entry points, each closed by OK, Cancel, the close box and Escape.
    const int gdiBefore = GuiResources(GR_GDIOBJECTS), userBefore = GuiResources(GR_USEROBJECTS);
    TallyReset();
    int closed[8] = {};
    for (int i = 0; i < 1000; ++i) {
        // The way of closing changes every round and the entry point every four, so all eight
        // pairs recur every 8 rounds, 125 times in 1000. Round 5, for example, is way 1 with
        // option false: FilterProc closed by Cancel.
        const int way = i % 4;
        const bool option = (i / 4) % 2 == 0;
        ASSERT_TRUE(WithDialog(
            [&](HWND dialog) {
                // Five modes against a cycle of eight pairs: every mode meets every pair within 40
                // rounds.
                ChooseMode(dialog, i % 5);  // every mode paints its bars
                if (way == 0)
                    PressButton(dialog, IDOK);
                else if (way == 1)
                    PressButton(dialog, IDCANCEL);
                else if (way == 2)
                    CloseBox(dialog);
                else
                    PressEscape(dialog);
            },
            [&] {
                if (option)
                    EXPECT_EQ(FilterOption(fakeHost.window, folder.c_str()), 1);
                else
                    EXPECT_EQ(Filter(), 1);
            }))
            << "round " << i;
        // Slots 0 to 3 count the Filter rounds, 4 to 7 the FilterOption rounds.
        ++closed[way + 4 * option];
    }
    for (int n : closed)
        EXPECT_EQ(n, 125);
    const TallyCounts counts = TallyNow();
    EXPECT_GT(counts.created, 1000 * 4) << "the dialogs took resources, so the count means something";
    ExpectNothingHeld("after a thousand dialogs");
    if (gdiBefore < 0 || userBefore < 0) {
        std::cout << "[ note ] GetGuiResources is not implemented here; the counts above stand alone\n";
    } else {
        // Windows: the system's own counts, with a little room for its caches.
        EXPECT_LE(GuiResources(GR_GDIOBJECTS), gdiBefore + 4);
        EXPECT_LE(GuiResources(GR_USEROBJECTS), userBefore + 4);
    }
}

TEST_F(EntryPoints, ADialogThatCannotBeCreatedCountsAsAccepted)
{
    WriteSettings(1, 0, 100);
    const std::vector<unsigned char> original = fakeHost.image;
    moduleInstance = GetModuleHandleA("kernel32.dll");  // holds no such template
    EXPECT_EQ(Filter(), 1);
    EXPECT_EQ(ReadSettings().size(), 12u);
    // TransformRow works from the global monoSettings, so the expected image is made by setting it
    // to the stored values and converting all 600 pixels as one row.
    std::vector<unsigned char> expected = original;
    monoSettings = {1, 0, 100};
    TransformRow(expected.data(), 30 * 20);
    EXPECT_EQ(fakeHost.image, expected) << "filtered with the settings as loaded";

    // Filter has just written this file; without the delete, the size check below would pass even
    // if FilterOption saved nothing.
    DeleteFileA((folder + "zq_mono.dat").c_str());
    EXPECT_EQ(FilterOption(fakeHost.window, folder.c_str()), 1);
    EXPECT_EQ(ReadSettings().size(), 12u) << "FilterOption saves them too";
}

TEST_F(EntryPoints, RowBufferFailureFailsAtOnce)
{
    // 715827867 * 6 + 100 is 4294967302, which is 6 when reduced to 32 bits: a wrapped size would
    // ask for a tiny buffer and succeed.
    fakeHost.size[0] = 715827867;  // width * 6 + 100 does not fit in 32 bits
    WriteSettings(3, 3, 3);
    // No dialog is expected, but if one does open, the step cancels it so that the test fails
    // instead of waiting.
    bool appeared = WithDialog([](HWND dialog) { PressButton(dialog, IDCANCEL); }, [&] {
        EXPECT_EQ(Filter(), 0);
    });
    EXPECT_FALSE(appeared) << "no dialog without a row buffer";
    EXPECT_TRUE(fakeHost.events.empty());
}

TEST_F(EntryPoints, NullSizeRecordOrCellsFail)
{
    // One pointer is null in each call and the others are valid, so each check is exercised
    // separately.
    EXPECT_EQ(FilterProc(fakeHost.window, nullptr, &fakeHost.putCell, &fakeHost.getCell, folder.c_str()), 0);
    EXPECT_EQ(FilterProc(fakeHost.window, fakeHost.size, nullptr, &fakeHost.getCell, folder.c_str()), 0);
    EXPECT_EQ(FilterProc(fakeHost.window, fakeHost.size, &fakeHost.putCell, nullptr, folder.c_str()), 0);
    EXPECT_TRUE(fakeHost.events.empty());
}

TEST_F(EntryPoints, TitleIsNineBytes)
{
    char title[12];
    // The filler shows how far the title is written: eight letters and the terminator make nine
    // bytes, and the tenth must still be '#'.
    memset(title, '#', sizeof title);
    // Neither start value is an expected result, so both must really be written.
    int first = 5, second = 5;
    EXPECT_EQ(FilterGetTitle(0, title, &first, &second), 1);
    EXPECT_EQ(memcmp(title, "Monotone\0#", 10), 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 10);
}

}  // namespace
