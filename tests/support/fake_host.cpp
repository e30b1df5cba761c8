/*
 * Plays the host side for the module under test, with all state in the one global fakeHost.
 * StartFakeHost resets it, fills the image and installs the two row callbacks; from then on each
 * callback call and progress message appends an event, which tests read back through EventsOfKind.
 * StopFakeHost destroys only the window, so image and events stay readable until the next start.
 */
#include "tests/support/fake_host.h"

#include <algorithm>
#include <cstring>

FakeHost fakeHost;

namespace {

const char className[] = "ZqFakeHostWindow";

LRESULT CALLBACK FakeHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == progressMessage) {
        HostEvent event{};
        event.kind = 'M';
        event.wParam = wParam;
        event.lParam = lParam;
        fakeHost.events.push_back(event);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The columns of a request that lie inside the image row.
int CopyableColumns(int row, int first, int last)
{
    // `last` is inclusive, hence the + 1: with a width of 320, last = 319 or 400 gives 320 columns
    // and last = -1 gives none. A request that does not start at column 0 copies nothing.
    if (row < 0 || row >= fakeHost.imageHeight || first != 0)
        return 0;
    return std::max(0, std::min(last + 1, fakeHost.imageWidth));
}

void __cdecl FakeGetRow(int row, int first, int last, unsigned char* pixels, int reserved)
{
    HostEvent event{};
    event.kind = 'G';
    event.row = row;
    event.firstColumn = first;
    event.lastColumn = last;
    event.reserved = reserved;
    fakeHost.events.push_back(event);
    const int n = CopyableColumns(row, first, last);
    if (n > 0)
        memcpy(pixels, FakePixel(0, row), size_t(n) * 3);
    // Runs after the row is copied, so a change made by the hook cannot affect the row just
    // served.
    if (fakeHost.onGetRow != nullptr)
        fakeHost.onGetRow(row);
}

void __cdecl FakePutRow(int row, int first, int last, unsigned char* pixels, int reserved)
{
    HostEvent event{};
    event.kind = 'P';
    event.row = row;
    event.firstColumn = first;
    event.lastColumn = last;
    event.reserved = reserved;
    // A refused row is still logged, but with empty `pixels`.
    const int n = CopyableColumns(row, first, last);
    if (n > 0) {
        event.pixels.assign(pixels, pixels + size_t(n) * 3);
        memcpy(FakePixel(0, row), pixels, size_t(n) * 3);
    }
    fakeHost.events.push_back(event);
}

void VariedPixel(int x, int y, unsigned char* pixel)
{
    // The casts keep the low eight bits, so (10, 20) gives 590, 2077 and 400, stored as 78, 29 and
    // 144.
    pixel[0] = static_cast<unsigned char>(x * 37 + y * 11);
    pixel[1] = static_cast<unsigned char>(x * 5 + y * 101 + 7);
    pixel[2] = static_cast<unsigned char>(x * y + 200);
}

}  // namespace

void StartFakeHost(int width, int height, void (*fill)(int x, int y, unsigned char* pixel))
{
    StopFakeHost();
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = FakeHostProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = className;
    RegisterClassA(&windowClass);
    fakeHost.window = CreateWindowA(className, "fake host", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                                    nullptr, nullptr, windowClass.hInstance, nullptr);
    fakeHost.size[0] = fakeHost.imageWidth = width;
    fakeHost.size[1] = fakeHost.imageHeight = height;
    // A negative size gives an empty image, and the fill loops then never run.
    fakeHost.image.assign(size_t(std::max(width, 0)) * std::max(height, 0) * 3, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            (fill ? fill : VariedPixel)(x, y, FakePixel(x, y));
    fakeHost.events.clear();
    fakeHost.putCell = FakePutRow;
    fakeHost.getCell = FakeGetRow;
    fakeHost.onGetRow = nullptr;
}

void StopFakeHost()
{
    if (fakeHost.window != nullptr)
        DestroyWindow(fakeHost.window);
    fakeHost.window = nullptr;
}

std::vector<HostEvent> EventsOfKind(char kind)
{
    std::vector<HostEvent> result;
    for (const HostEvent& event : fakeHost.events)
        if (event.kind == kind)
            result.push_back(event);
    return result;
}

unsigned char* FakePixel(int x, int y)
{
    // Rows are packed without padding: at width 320, pixel (2, 1) starts at byte 966. There is no
    // range check here, so callers must pass a pixel inside the image.
    return &fakeHost.image[(size_t(y) * fakeHost.imageWidth + x) * 3];
}

std::string MakeTempFolder(const char* name)
{
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
    // The process id keeps test programs running at the same time apart.
    std::string folder = std::string(base) + name + "_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder + "\\";
}
