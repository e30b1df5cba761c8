/*
 * Checks the dialog by copying its controls off the screen and comparing them, pixel by pixel,
 * with pictures computed from the settings. For the bars, MarkedColumns sorts the columns of a
 * capture into plain, marked and wrong, and ExpectBarsShow compares that with where the markers
 * belong. For the preview, the fake host's image is converted by TransformRow and looked up at its
 * centred place in the box. The LinkedDialog fixture makes that image just as wide as the inner
 * box, because the preview check only handles an image drawn unscaled. Captures read the screen,
 * so the dialog must have finished painting first.
 */
#include "tests/dialog/dialog_view.h"

#include <fstream>
#include <iterator>

#include "colour/hsv.h"
#include "plugin/host_interface.h"
#include "tests/support/dialog_script.h"
#include "tests/support/fake_host.h"

namespace {

COLORREF Inverted(COLORREF c)
{
    return RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c));
}

// Bar `id` as painted for `settings`, without a marker: the gradient in the
// upper half over black, or grey; the static's own frame colour in the last
// column and row wherever the fill leaves them.
COLORREF PlainBar(int id, const MonoSettings& settings, int x, int y, const ControlPixels& bar,
                  COLORREF frame)
{
    const int w = bar.width, h = bar.height;
    // The hue bar has a gradient in both hue modes, the saturation bar only when saturation is
    // chosen too; otherwise a bar is grey.
    const bool gradient = id == 110 ? settings.mode == HueAtChoice || settings.mode == HueSaturationAtChoice
                                    : settings.mode == HueSaturationAtChoice;
    if (gradient && y < h / 2) {
        // The hue gradient ends at 355, not at the 359 the marker scale uses. In a bar 201 wide,
        // column 100 has hue 100 * 355 / 200 = 177, or saturation 127 in the other bar.
        int r, g, b;
        if (id == 110)
            HsvToRgb(x * 355 / (w - 1), 255, 255, &r, &g, &b);
        else
            HsvToRgb(settings.hue, x * 255 / (w - 1), 255, &r, &g, &b);
        return RGB(r & 255, g & 255, b & 255);
    }
    // Tested after the gradient, which does cover the last column in the upper half.
    if (x == w - 1 || y == h - 1)
        return frame;
    return gradient ? RGB(0, 0, 0) : RGB(128, 128, 128);
}

// Integer division rounds down: hue 180 on a bar 201 wide gives 180 * 200 / 359 = 100. A value
// equal to the range lands on the last column. A hidden marker is an empty list.
std::vector<int> ExpectedMarker(bool shown, int value, int width, int range)
{
    return shown ? std::vector<int>{value * (width - 1) / range} : std::vector<int>{};
}

}  // namespace

ControlPixels CaptureControl(HWND dialog, int id)
{
    const HWND control = GetDlgItem(dialog, id);
    RECT client{};
    GetClientRect(control, &client);
    ControlPixels shot{client.right, client.bottom, {}};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = shot.width;
    // A negative height stores the top row first, so the pixels can be read in the order
    // ControlPixels is indexed.
    info.bmiHeader.biHeight = -shot.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    const HDC screen = GetDC(control);
    const HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, shot.width, shot.height, screen, 0, 0, SRCCOPY);
    // GDI may batch the copy; it must be complete before the bitmap's memory is read directly.
    GdiFlush();
    const DWORD* pixel = static_cast<const DWORD*>(bits);
    // A DIB pixel keeps red in the higher byte, a COLORREF in the lowest: 0x00C86432 becomes
    // RGB(200, 100, 50). If no bitmap was made, the list stays empty, which MarkedColumns reports
    // as an error.
    for (int i = 0; pixel != nullptr && i < shot.width * shot.height; ++i)
        shot.pixels.push_back(RGB(pixel[i] >> 16 & 255, pixel[i] >> 8 & 255, pixel[i] & 255));
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(control, screen);
    return shot;
}

// Returns x for a marker column and -1 - x for one that is neither plain nor marked, so a wrong
// column 7 appears as -8. Plain columns are left out, and a correct bar gives at most one entry.
std::vector<int> MarkedColumns(const ControlPixels& bar, int id, const MonoSettings& settings)
{
    std::vector<int> marked;
    // PlainBar divides by width - 1, and At needs a full set of pixels. The -1 returned here
    // matches no expected marker.
    if (bar.width < 2 || bar.height < 2 || bar.pixels.size() != size_t(bar.width) * bar.height)
        return {-1};
    const COLORREF frame = bar.At(0, bar.height - 1);  // the marker line ends above the last row
    for (int x = 0; x < bar.width; ++x) {
        int plain = 0, inverted = 0;
        for (int y = 0; y < bar.height - 1; ++y) {
            const COLORREF want = PlainBar(id, settings, x, y, bar, frame);
            plain += bar.At(x, y) == want;
            inverted += bar.At(x, y) == Inverted(want);
        }
        const bool lastRowPlain = bar.At(x, bar.height - 1) == frame;
        // A marker must invert every row but the last; a partly drawn line counts as a wrong
        // column.
        if (lastRowPlain && inverted == bar.height - 1)
            marked.push_back(x);
        else if (!lastRowPlain || plain != bar.height - 1)
            marked.push_back(-1 - x);
    }
    return marked;
}

void ExpectBarsShow(HWND dialog, const MonoSettings& settings, const std::string& what)
{
    const ControlPixels hue = CaptureControl(dialog, 110), saturation = CaptureControl(dialog, 111);
    const bool tint = settings.mode == HueAtChoice || settings.mode == HueSaturationAtChoice;
    EXPECT_EQ(MarkedColumns(hue, 110, settings), ExpectedMarker(tint, settings.hue, hue.width, 359))
        << what << ": hue bar " << hue.width << " wide";
    EXPECT_EQ(MarkedColumns(saturation, 111, settings),
              ExpectedMarker(settings.mode == HueSaturationAtChoice, settings.saturation, saturation.width, 100))
        << what << ": saturation bar " << saturation.width << " wide";
}

std::vector<unsigned char> ConvertedImage(const MonoSettings& settings)
{
    std::vector<unsigned char> image = fakeHost.image;
    // TransformRow reads the global settings, so they are swapped for this one call and restored,
    // leaving an open dialog's values as they were.
    const MonoSettings kept = monoSettings;
    monoSettings = settings;
    TransformRow(image.data(), fakeHost.imageWidth * fakeHost.imageHeight);
    monoSettings = kept;
    return image;
}

void ExpectPreviewShows(HWND dialog, const MonoSettings& settings, const std::string& what)
{
    const ControlPixels box = CaptureControl(dialog, 114);
    const int width = fakeHost.imageWidth, height = fakeHost.imageHeight;
    // The frame takes one pixel at the left and top and two at the right and bottom. A 203 x 103
    // box has 200 x 100 inside, where a 200 x 50 image starts at 1, 26.
    const int innerWidth = box.width - 3, innerHeight = box.height - 3;
    ASSERT_TRUE(width > 0 && height > 0 && width <= innerWidth && height <= innerHeight)
        << what << ": an image of " << width << " x " << height << " is not drawn unscaled in a box of "
        << box.width << " x " << box.height;
    // Smaller than the box, the preview is the image itself; no larger than the
    // inner box, it is drawn one to one, centred inside the one-pixel frame.
    const int left = (innerWidth - width) / 2 + 1, top = (innerHeight - height) / 2 + 1;
    const std::vector<unsigned char> converted = ConvertedImage(settings);
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The image holds three bytes per pixel in the order blue, green, red, with no padding
            // between rows.
            const unsigned char* p = &converted[(size_t(y) * width + x) * 3];
            const COLORREF want = RGB(p[2], p[1], p[0]), got = box.At(left + x, top + y);
            // Only the first five differences are printed, but all are counted.
            if (got != want && wrong++ < 5)
                ADD_FAILURE() << what << ": preview pixel " << x << "," << y << " is " << std::hex << got
                              << ", the image converted in mode " << std::dec << settings.mode << " gives "
                              << std::hex << want;
        }
    EXPECT_EQ(wrong, 0) << what;
}

// The settings file is the struct's memory byte for byte, so a change to the layout of
// MonoSettings changes what WriteSettings stores.
std::vector<unsigned char> SettingsBytes(const MonoSettings& settings)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&settings);
    return std::vector<unsigned char>(bytes, bytes + sizeof settings);
}

void LinkedDialog::SetUp()
{
    moduleInstance = GetModuleHandleA(nullptr);  // the template is linked in here
    folder = MakeTempFolder("zq_linked_dialog");
    DeleteFileA((folder + "zq_mono.dat").c_str());
    // Must come before StartFakeHost below: the first measurement starts a small fake host of its
    // own.
    const SIZE box = PreviewBoxSize();
    // As wide as the inner box, half as high: drawn one to one.
    StartFakeHost(box.cx - 3, (box.cy - 3) / 2);
}

void LinkedDialog::TearDown()
{
    DeleteFileA((folder + "zq_mono.dat").c_str());
    StopFakeHost();
}

void LinkedDialog::WriteSettings(const MonoSettings& settings) const
{
    const std::vector<unsigned char> bytes = SettingsBytes(settings);
    // Binary mode matters: in text mode a hue of 10 would be written as a line feed and gain an
    // extra byte.
    std::ofstream(folder + "zq_mono.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<unsigned char> LinkedDialog::ReadSettings() const
{
    std::ifstream file(folder + "zq_mono.dat", std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Runs `step` on the dialog FilterProc opens and passes on WithDialog's result. FilterProc is
// expected to return 1 however the step closes the dialog.
bool LinkedDialog::Filter(const std::function<void(HWND)>& step) const
{
    return WithDialog(step, [&] {
        EXPECT_EQ(FilterProc(fakeHost.window, fakeHost.size, &fakeHost.putCell, &fakeHost.getCell,
                             folder.c_str()),
                  1);
    });
}

SIZE LinkedDialog::PreviewBoxSize()
{
    // Measured on a real dialog once per process, since the size depends on the font and display
    // scale; later calls return the stored size.
    static SIZE size = [] {
        SIZE measured{0, 0};
        StartFakeHost(8, 6);
        const std::string folder = MakeTempFolder("zq_linked_dialog");
        WithDialog(
            [&](HWND dialog) {
                const RECT box = ClientRectOf(dialog, 114);
                measured = {box.right, box.bottom};
                // FilterOption returns only when the dialog is closed, so the step has to end it
                // after measuring.
                PressButton(dialog, IDCANCEL);
            },
            [&] { FilterOption(fakeHost.window, folder.c_str()); });
        return measured;
    }();
    return size;
}
