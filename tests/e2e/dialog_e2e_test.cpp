// The built DLL driven through its exports by a small host, its dialog worked
// as a user works it.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "colour/hsv.h"
#include "colour/monotone.h"
#include "tests/support/built_module.h"
#include "tests/support/dialog_script.h"
#include "tests/support/fake_host.h"

namespace {

const BuiltModule& TheModule() { return TheBuiltModule(); }

// The settings file's entire content: three ints of four bytes each, in the order mode, hue,
// saturation and in the machine's own byte order. Tests compare whole files with this, so an extra
// or missing byte fails as well.
std::vector<unsigned char> SettingsBytes(int mode, int hue, int saturation)
{
    std::vector<unsigned char> bytes(12);
    const int values[3] = {mode, hue, saturation};
    memcpy(bytes.data(), values, 12);
    return bytes;
}

// Fixture giving each test a folder without a settings file and a fake host with an 8 x 6 image.
// Tests may write settings first, then open the dialog through Option or Filter with a step that
// works its controls. Afterwards they look at the file, the image and the host's recorded events.
class Dialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test calls through a
        // null export.
        ASSERT_NE(TheModule().filterProc, nullptr);
        ASSERT_NE(TheModule().filterOption, nullptr);
        folder = MakeTempFolder("zq_e2e");
        DeleteFileA(SettingsPath().c_str());
        StartFakeHost(8, 6);
    }
    void TearDown() override
    {
        DeleteFileA(SettingsPath().c_str());
        StopFakeHost();
    }
    // Joined without a separator, so folder has to end in one already.
    std::string SettingsPath() const { return folder + "zq_mono.dat"; }
    void WriteSettings(const std::vector<unsigned char>& bytes) const
    {
        // The stream is a temporary that closes at the end of the statement. The bytes are
        // therefore in the file before a dialog is opened to read them. An existing file is
        // replaced.
        std::ofstream(SettingsPath(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::vector<unsigned char> ReadSettings() const
    {
        std::ifstream file(SettingsPath(), std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration. A file that
        // can't be opened gives an empty vector, which equals no SettingsBytes result.
        return std::vector<unsigned char>((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    }
    // Hands WithDialog the step and the call that opens the dialog. The export must return 1
    // whether the step ends in OK or Cancel. The steps in these tests all finish by closing the
    // dialog.
    bool Option(const std::function<void(HWND)>& step)
    {
        return WithDialog(step, [&] {
            EXPECT_EQ(TheModule().filterOption(fakeHost.window, folder.c_str()), 1);
        });
    }
    // Like Option, but through the filtering export, which also takes the image size and the
    // addresses of the host's two row callbacks. Cancelling must still return 1, so tests tell the
    // outcomes apart by the file and the events.
    bool Filter(const std::function<void(HWND)>& step)
    {
        return WithDialog(step, [&] {
            EXPECT_EQ(TheModule().filterProc(fakeHost.window, fakeHost.size, &fakeHost.putCell,
                                              &fakeHost.getCell, folder.c_str()),
                      1);
        });
    }
    std::string folder;
};

TEST_F(Dialog, ListShowsTheFiveModesInOrder)
{
    const char* expected[] = {"Black and White (Weighted)", "Black and White (RGB Balanced)",
                              "Black and White (Brightness)", "Hue at Choice",
                              "Hue and Saturation at Choice"};
    ASSERT_TRUE(Option([&](HWND dialog) {
        EXPECT_EQ(SendDlgItemMessageA(dialog, 120, LB_GETCOUNT, 0, 0), 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(ListText(dialog, i), expected[i]);
        char caption[64] = "";
        GetWindowTextA(dialog, caption, sizeof caption);
        EXPECT_STREQ(caption, "Monotone");
        PressButton(dialog, IDCANCEL);
    }));
}

// A settings file and what the dialog should show for it. The three values are written only when
// present is true, and a selection of -1 is LB_ERR, meaning no list entry is selected.
struct FileCase {
    const char* what;
    bool present;
    int mode, hue, saturation;
    int selection;
    const wchar_t* hueLabel;
    const wchar_t* saturationLabel;
};

TEST_F(Dialog, SelectionAndLabelsFollowTheSettingsFile)
{
    // Without a file the dialog falls back to mode 0, hue 0 and saturation 100. The last case
    // shows that values out of range are displayed as they were read, not clamped: -1 and 300
    // reach the labels unchanged.
    const FileCase cases[] = {
        {"no file", false, 0, 0, 0, 0, L"0\u00B0", L"100 %"},
        {"tint", true, 4, 200, 50, 4, L"200\u00B0", L"50 %"},
        {"hue", true, 3, 359, 0, 3, L"359\u00B0", L"0 %"},
        {"unknown mode", true, 7, -1, 300, -1, L"-1\u00B0", L"300 %"},
    };
    for (const FileCase& c : cases) {
        // Removes the file left by the previous case, which would otherwise still be there for a
        // case that has none.
        DeleteFileA(SettingsPath().c_str());
        if (c.present)
            WriteSettings(SettingsBytes(c.mode, c.hue, c.saturation));
        ASSERT_TRUE(Option([&](HWND dialog) {
            EXPECT_EQ(SendDlgItemMessageA(dialog, 120, LB_GETCURSEL, 0, 0), c.selection) << c.what;
            EXPECT_EQ(ControlText(dialog, 112), c.hueLabel) << c.what;
            EXPECT_EQ(ControlText(dialog, 113), c.saturationLabel) << c.what;
            PressButton(dialog, IDCANCEL);
        })) << c.what;
    }
}

// Filled by the get-row hook, which has no captures and so reaches both variables at namespace
// scope. The test sets them before it installs the hook.
std::vector<std::vector<unsigned char>> settingsSeenAtGetRow;
std::string watchedSettings;

TEST_F(Dialog, OkSavesBeforeTheFirstFilteringRowAndFiltersWithTheChoice)
{
    // Starts with a mode other than the one chosen below, so the old and the new file can be told
    // apart in the snapshots.
    WriteSettings(SettingsBytes(1, 0, 100));
    const std::vector<unsigned char> original = fakeHost.image;
    settingsSeenAtGetRow.clear();
    watchedSettings = SettingsPath();
    // Reads the file afresh on each row fetch, recording what was on disk at that moment. The
    // order of saving and filtering can then be read from the list.
    fakeHost.onGetRow = [](int) {
        std::ifstream file(watchedSettings, std::ios::binary);
        settingsSeenAtGetRow.emplace_back((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    };
    ASSERT_TRUE(Filter([&](HWND dialog) {
        ChooseMode(dialog, 2);
        PressButton(dialog, IDOK);
    }));
    EXPECT_EQ(ReadSettings(), SettingsBytes(2, 0, 100));
    // The last six get-row calls are the run's; the first of them already saw the file.
    ASSERT_GE(settingsSeenAtGetRow.size(), 6u);
    EXPECT_EQ(settingsSeenAtGetRow[settingsSeenAtGetRow.size() - 6], SettingsBytes(2, 0, 100));
    EXPECT_EQ(settingsSeenAtGetRow.front(), SettingsBytes(1, 0, 100)) << "the preview reads first";
    std::vector<unsigned char> expected = original;
    // The conversion linked into the test takes its mode from this global, so it must be set
    // before TransformRow. The 8 * 6 pixels are converted as one run of 48 and compared with what
    // the DLL stored in the host's image.
    monoSettings = {2, 0, 100};
    TransformRow(expected.data(), 8 * 6);
    EXPECT_EQ(fakeHost.image, expected);
    EXPECT_EQ(EventsOfKind('P').size(), 6u);
    const std::vector<HostEvent> messages = EventsOfKind('M');
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages.back().wParam, 0u);
}

TEST_F(Dialog, CancelTheCloseBoxAndEscapeLeaveFileAndImageAlone)
{
    // Three passes, one for each way of leaving without OK. The file holds mode 3 and the step
    // picks mode 0, so a save by mistake would change the file.
    for (int way = 0; way < 3; ++way) {
        WriteSettings(SettingsBytes(3, 100, 50));
        StartFakeHost(8, 6);
        // Taken after the host is started, so it is this pass's image that is compared.
        const std::vector<unsigned char> original = fakeHost.image;
        ASSERT_TRUE(Filter([&](HWND dialog) {
            ChooseMode(dialog, 0);
            if (way == 0)
                PressButton(dialog, IDCANCEL);
            else if (way == 1)
                CloseBox(dialog);
            else
                PressEscape(dialog);
        })) << "way " << way;
        EXPECT_EQ(ReadSettings(), SettingsBytes(3, 100, 50)) << "way " << way;
        EXPECT_EQ(fakeHost.image, original) << "way " << way;
        EXPECT_TRUE(EventsOfKind('P').empty()) << "way " << way;
        EXPECT_TRUE(EventsOfKind('M').empty()) << "way " << way;
        EXPECT_FALSE(EventsOfKind('G').empty()) << "the preview reads the image";
    }
}

TEST_F(Dialog, FilterOptionAfterFilterProcNeverCallsTheEarlierHost)
{
    ASSERT_TRUE(Filter([](HWND dialog) { PressButton(dialog, IDCANCEL); }));
    // The first call gave the DLL the host's callbacks. With the log emptied here, any event found
    // later must come from the options dialog using them.
    fakeHost.events.clear();
    ASSERT_TRUE(Option([](HWND dialog) {
        ChooseMode(dialog, 4);
        PressButton(dialog, IDOK);
    }));
    EXPECT_TRUE(fakeHost.events.empty());
    // Hue 0 and saturation 100 are the defaults: no file existed, and the cancelled dialog did not
    // write one.
    EXPECT_EQ(ReadSettings(), SettingsBytes(4, 0, 100));
}

// Cuts each int to its low byte before packing it into a COLORREF.
COLORREF Rgb(int r, int g, int b) { return RGB(r & 255, g & 255, b & 255); }
COLORREF Inverted(COLORREF c) { return RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c)); }

// What a bar should show at (x, y): gradient or grey inside, the static's own
// frame colour in the last column and row, the marker column inverted.
struct BarModel {
    // When false the inside is flat grey. When true the upper half holds the gradient and the
    // lower half is black.
    bool gradient;
    int hue;          // the saturation bar's gradient hue; -1 for the hue bar
    int markerX;      // -1: no marker
    // Passed in by the test, which samples it from the running dialog instead of assuming pure
    // black.
    COLORREF frame;
    COLORREF Inside(int x, int y, int w, int h) const
    {
        COLORREF c;
        if (!gradient) {
            c = RGB(128, 128, 128);
        } else if (y >= h / 2) {
            c = RGB(0, 0, 0);
        } else {
            int r, g, b;
            // Both scales reach their end at the last column, x = w - 1: the hue stops at 355, the
            // saturation at 255. With w = 101, x = 50 gives hue 177 or saturation 127, as the
            // divisions round down.
            if (hue < 0)
                HsvToRgb(x * 355 / (w - 1), 255, 255, &r, &g, &b);
            else
                HsvToRgb(hue, x * 255 / (w - 1), 255, &r, &g, &b);
            c = Rgb(r, g, b);
        }
        return c;
    }
};

// Compares the bar pixel by pixel with the model. The colour without a marker is worked out first
// and inverted afterwards, since a marker at the far end stands in the last column, which is
// partly frame.
void ExpectBar(HWND dialog, int id, const BarModel& model, const char* what)
{
    const RECT r = ClientRectOf(dialog, id);
    const int w = r.right, h = r.bottom;
    // The model divides by w - 1, so a bar of one column must not get further.
    ASSERT_GT(w, 2);
    int wrong = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The fill leaves the last column and row to the static's own
            // rectangle; the gradient rows are blitted across the full width.
            const bool gradientRow = model.gradient && y < h / 2;
            const bool frame = y == h - 1 || (x == w - 1 && !gradientRow);
            const COLORREF base = frame ? model.frame : model.Inside(x, y, w, h);
            // The marker line ends above the last row and inverts whatever it crosses.
            const COLORREF want = x == model.markerX && y < h - 1 ? Inverted(base) : base;
            const COLORREF got = PixelOf(dialog, id, x, y);
            // Reports at most five pixels for each bar, so one shifted gradient doesn't produce
            // thousands of messages.
            if (got != want && wrong++ < 5)
                ADD_FAILURE() << what << " bar " << id << " at " << x << "," << y << ": got "
                              << std::hex << got << " want " << want;
        }
    }
}

struct PaintCase {
    int mode, hue, saturation;
};

TEST_F(Dialog, BarsShowGradientsGreyAndMarkersByMode)
{
    // Modes 0 and 2 have no gradient or marker, mode 3 has both on the hue bar only, and mode 4
    // has both on both bars. Mode 7 is unknown: grey bars, yet with both markers. The pairs 0, 100
    // and 359, 0 put the markers at opposite ends.
    const PaintCase cases[] = {{0, 100, 50}, {2, 100, 50}, {3, 100, 50}, {4, 200, 30}, {4, 0, 100}, {7, 359, 0}};
    for (const PaintCase& c : cases) {
        WriteSettings(SettingsBytes(c.mode, c.hue, c.saturation));
        ASSERT_TRUE(Option([&](HWND dialog) {
            // Gives the dialog time to handle its paint messages before pixels are read.
            PumpFor(100);
            // FilterOption has no image: its preview box shows the static's own
            // black rectangle, in the colour this system paints it.
            const COLORREF frame = PixelOf(dialog, 114, 5, 5);
            // The widths are taken from the open dialog, as its size in pixels depends on the
            // system's font. The expected marker positions are worked out from them.
            const int w1 = ClientRectOf(dialog, 110).right, w2 = ClientRectOf(dialog, 111).right;
            const bool tint = c.mode == 3 || c.mode == 4;
            const bool hueMarker = c.mode < 0 || c.mode > 2;
            const bool saturationMarker = c.mode < 0 || c.mode > 3;
            const std::string what = "mode " + std::to_string(c.mode);
            // Hue 359 falls on the last column. In between the division rounds down: with a width
            // of 181, hue 100 gives 100 * 180 / 359 = 50.
            ExpectBar(dialog, 110, {tint, -1, hueMarker ? c.hue * (w1 - 1) / 359 : -1, frame}, what.c_str());
            ExpectBar(dialog, 111,
                      {c.mode == 4, c.hue, saturationMarker ? c.saturation * (w2 - 1) / 100 : -1, frame},
                      what.c_str());
            PressButton(dialog, IDCANCEL);
        }));
    }
}

// The bytes are in the order blue, green, red. With one colour everywhere, the preview's scaling
// can't affect which colour a sampled pixel has.
void UniformFill(int, int, unsigned char* pixel)
{
    pixel[0] = 50, pixel[1] = 100, pixel[2] = 200;
}

TEST_F(Dialog, PreviewShowsTheConvertedImageInEveryMode)
{
    // Goes one past the last of the five modes, so mode 5 checks that preview and linked
    // conversion agree on an unknown mode too.
    for (int mode = 0; mode <= 5; ++mode) {
        WriteSettings(SettingsBytes(mode, 200, 60));
        StartFakeHost(40, 30, UniformFill);
        unsigned char expected[3] = {50, 100, 200};
        // Must come before TransformPixel, which reads the mode, hue and saturation from this
        // global.
        monoSettings = {mode, 200, 60};
        TransformPixel(expected);
        ASSERT_TRUE(Filter([&](HWND dialog) {
            PumpFor(100);
            const RECT box = ClientRectOf(dialog, 114);
            // Samples the middle of the box, away from its edges. RGB takes red first, so the
            // bytes are passed in reverse.
            EXPECT_EQ(PixelOf(dialog, 114, box.right / 2, box.bottom / 2),
                      RGB(expected[2], expected[1], expected[0]))
                << "mode " << mode;
            PressButton(dialog, IDCANCEL);
        }));
    }
}

TEST_F(Dialog, DraggingPastTheEndsHoldsTheLimits)
{
    WriteSettings(SettingsBytes(4, 100, 50));
    ASSERT_TRUE(Option([&](HWND dialog) {
        const int w1 = ClientRectOf(dialog, 110).right, w2 = ClientRectOf(dialog, 111).right;
        // The drag starts inside the bar and then leaves it by 60 pixels. The hue must stop at 359
        // and not go on with the pointer.
        Drag(dialog, 110, w1 / 2, 3, {w1 / 2 + 5, w1 + 60});
        // Lets the dialog work through its pending messages before the label is read.
        PumpFor(600);
        EXPECT_EQ(ControlText(dialog, 112), L"359\u00B0");
        Drag(dialog, 110, w1 / 2, 3, {10, -60});
        PumpFor(600);
        EXPECT_EQ(ControlText(dialog, 112), L"0\u00B0");
        Drag(dialog, 111, w2 / 2, 3, {w2 + 40});
        PumpFor(500);
        EXPECT_EQ(ControlText(dialog, 113), L"100 %");
        Drag(dialog, 111, w2 / 2, 3, {-40});
        PumpFor(500);
        EXPECT_EQ(ControlText(dialog, 113), L"0 %");
        PressButton(dialog, IDOK);
    }));
    // The last drag on each bar went off the left end, so zeros are saved: OK stores the dragged
    // values as the labels showed them.
    EXPECT_EQ(ReadSettings(), SettingsBytes(4, 0, 0));
}

TEST_F(Dialog, AClickOutsideBothBarsChangesNothing)
{
    WriteSettings(SettingsBytes(4, 100, 50));
    ASSERT_TRUE(Option([&](HWND dialog) {
        RECT bar;
        GetWindowRect(GetDlgItem(dialog, 111), &bar);
        // GetWindowRect gives screen coordinates, and bottom and right are already the first row
        // and column outside the window. Both clicks therefore miss the bars by a few pixels at
        // most.
        ClickAt(dialog, bar.left + 5, bar.bottom + 2);  // just below the saturation bar
        GetWindowRect(GetDlgItem(dialog, 110), &bar);
        ClickAt(dialog, bar.right + 1, bar.top + 2);  // just right of the hue bar
        PumpFor(300);
        EXPECT_EQ(ControlText(dialog, 112), L"100\u00B0");
        EXPECT_EQ(ControlText(dialog, 113), L"50 %");
        PressButton(dialog, IDOK);
    }));
    // The labels could be right while the stored values had moved, so OK is pressed and the file
    // is checked as well.
    EXPECT_EQ(ReadSettings(), SettingsBytes(4, 100, 50));
}

}  // namespace
