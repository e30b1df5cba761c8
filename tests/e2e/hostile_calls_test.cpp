// Hostile calls from a host, through the built DLL: odd size records and
// directory strings. The module must either work or report failure (0), and
// never write outside its buffers or crash.
#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/support/built_module.h"
#include "tests/support/dialog_script.h"
#include "tests/support/fake_host.h"

namespace {

FilterProcFunction Proc() { return TheBuiltModule().filterProc; }
FilterOptionFunction Option() { return TheBuiltModule().filterOption; }

// The host's row buffer side: the fake host copies at most its own image row,
// so any request past it is recorded and then refused by the fake host.
struct SizeCase {
    int width, height;
    int result;      // FilterProc's result
    bool dialog;     // whether the dialog shows
    bool accept;     // OK (the run converts every row) or Cancel
};

TEST(HostileCalls, SizeRecords)
{
    const SizeCase cases[] = {
        {0, 0, 1, true, true},
        {1, 1, 1, true, true},
        {1, 0, 1, true, true},
        {0, 7, 1, true, true},
        {-1, 5, 1, true, true},     // a 94-byte buffer, empty rows
        {5, -1, 1, true, true},     // no rows
        {-1, -1, 1, true, true},
        {-16, 3, 1, true, true},
        {-17, 3, 0, false, false},  // width * 6 + 100 is negative
        {INT_MIN, 3, 0, false, false},
        {INT_MAX, 3, 0, false, false},
        {715827866, 2, 0, false, false},  // exactly 2^32 bytes
        {715827867, 2, 0, false, false},  // wraps to 6 bytes in 32 bits
        {1073741824, 2, 0, false, false},
        {3, INT_MIN, 1, true, true},
        {3, INT_MAX, 1, true, false},  // billions of rows: previewed, then cancelled
        {1, 900, 1, true, true},
    };
    const std::string folder = MakeTempFolder("zq_hostile");
    for (const SizeCase& c : cases) {
        // The image the fake host serves is small; the record says what the case says.
        StartFakeHost(std::clamp(c.width, 0, 8), std::clamp(c.height, 0, 900));
        fakeHost.size[0] = c.width;
        fakeHost.size[1] = c.height;
        int result = -7;
        const bool shown = WithDialog([&](HWND dialog) { PressButton(dialog, c.accept ? IDOK : IDCANCEL); },
                                      [&] {
                                          result = Proc()(fakeHost.window, fakeHost.size, &fakeHost.putCell,
                                                          &fakeHost.getCell, folder.c_str());
                                      });
        EXPECT_EQ(result, c.result) << c.width << " x " << c.height;
        EXPECT_EQ(shown, c.dialog) << c.width << " x " << c.height;
        for (const HostEvent& e : fakeHost.events) {
            if (e.kind == 'M')
                continue;
            EXPECT_EQ(e.firstColumn, 0);
            EXPECT_LE(e.lastColumn, std::max(c.width, 0) - 1) << "asked for more than the row holds";
        }
        const size_t puts = EventsOfKind('P').size();
        EXPECT_EQ(puts, c.accept && c.height > 0 ? size_t(c.height) : 0u) << c.width << " x " << c.height;
        StopFakeHost();
    }
    DeleteFileA((folder + "zq_mono.dat").c_str());
}

struct DirectoryCase {
    const char* what;
    std::string directory;
    bool saved;  // whether OK leaves a settings file where the string points
};

std::string Padded(const std::string& folder, size_t length)
{
    std::string s = folder;
    // A folder path of exactly `length` bytes that ends with a separator.
    while (s.size() < length) {
        const size_t room = length - s.size();
        s += std::string(room > 50 ? 49 : room - 1, 'p') + "\\";
        CreateDirectoryA(s.c_str(), nullptr);
    }
    return s;
}

TEST(HostileCalls, DirectoryStrings)
{
    const std::string base = MakeTempFolder("zq_dirs");
    const std::string deep = Padded(base, 200);
    const DirectoryCase cases[] = {
        {"empty", "", true},  // the current folder
        {"243 bytes", Padded(deep, 243), true},
        {"244 bytes", Padded(deep, 244), true},
        {"245 bytes", deep + std::string(45, 'q'), false},
        {"4000 bytes", deep + std::string(3800, 'q'), false},
        {"no trailing separator", base.substr(0, base.size() - 1), true},
        {"characters a file name cannot hold", base + "a<b>c|d?\"*\\", false},
    };
    StartFakeHost(4, 3);
    for (const DirectoryCase& c : cases) {
        const std::string path = c.directory + "zq_mono.dat";
        if (c.directory.size() < 240)
            DeleteFileA(path.c_str());
        ASSERT_TRUE(WithDialog([](HWND dialog) { PressButton(dialog, IDOK); },
                               [&] { EXPECT_EQ(Option()(fakeHost.window, c.directory.c_str()), 1); }))
            << c.what;
        fakeHost.events.clear();
        ASSERT_TRUE(WithDialog([](HWND dialog) { PressButton(dialog, IDOK); },
                               [&] {
                                   EXPECT_EQ(Proc()(fakeHost.window, fakeHost.size, &fakeHost.putCell,
                                                    &fakeHost.getCell, c.directory.c_str()),
                                             1);
                               }))
            << c.what;
        EXPECT_EQ(EventsOfKind('P').size(), 3u) << c.what << ": the image is filtered all the same";
        if (c.directory.size() <= 244) {
            EXPECT_EQ(GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES, c.saved) << c.what;
        }
        DeleteFileA(path.c_str());
    }
    StopFakeHost();
}

}  // namespace
