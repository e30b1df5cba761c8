/*
 * Runs a filter module's procedure on an image: the module fetches and returns rows through two
 * callbacks and reports progress to a window of the host's. The callbacks are given no pointer to
 * the host's state, so they share hostSession with the window procedure; CallFilterProc sets it up
 * before the call and reads it afterwards, which allows one call at a time. StartHostWindow comes
 * first, since modules are handed its window. Modules see three bytes per pixel, whether the image
 * has three channels or four.
 */
#include "host/filter_call.h"

#include <windows.h>

#include <cstring>

#include "host/progress.h"

namespace {

struct HostSession {
    HWND window;
    ImagePage* image;  // the picture being served, during a FilterProc call
    int finished;
    int rowsReturned;
    int strayCalls;
    LARGE_INTEGER firstMessage;  // zero until the call's first progress message
};

HostSession hostSession;

const wchar_t windowClass[] = L"monohost";

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != progressMessage)
        return DefWindowProcW(window, message, wParam, lParam);
    // The first progress message, whatever its wParam, marks the end of the dialog's time and the
    // start of the filter's.
    if (hostSession.firstMessage.QuadPart == 0)
        QueryPerformanceCounter(&hostSession.firstMessage);
    if (wParam == progressUpdate) {
        ShowProgress(int(lParam));
    } else if (wParam == progressDone) {
        EndProgress();
        hostSession.finished = 1;
    }
    return 0;
}

// The start of the pixels of columns first..last of a row, or null when the
// call reaches outside the image: a module's fault must not become the host's.
unsigned char* RowCallPixels(int row, int firstColumn, int lastColumn, const unsigned char* pixels)
{
    const ImagePage* image = hostSession.image;
    // In an image 100 wide, columns 0 to 99 pass, and so do 50 to 49, an empty range that copies
    // nothing; 50 to 48 is refused. A null image means that no FilterProc call is running.
    if (image == nullptr || pixels == nullptr || row < 0 || row >= image->height || firstColumn < 0 ||
        lastColumn >= image->width || lastColumn < firstColumn - 1) {
        ++hostSession.strayCalls;
        return nullptr;
    }
    return hostSession.image->pixels.data() +
           (size_t(row) * image->width + firstColumn) * image->channels;
}

// A refused call leaves the module's buffer as it was. With four channels, the first three bytes
// of each pixel are copied and the fourth is left out.
void __cdecl GetRow(int row, int firstColumn, int lastColumn, unsigned char* pixels, int)
{
    const unsigned char* source = RowCallPixels(row, firstColumn, lastColumn, pixels);
    if (source == nullptr)
        return;
    const int count = lastColumn - firstColumn + 1;
    if (hostSession.image->channels == 3) {
        memcpy(pixels, source, size_t(count) * 3);
        return;
    }
    for (int x = 0; x < count; ++x)
        memcpy(pixels + x * 3, source + x * 4, 3);
}

void __cdecl PutRow(int row, int firstColumn, int lastColumn, unsigned char* pixels, int)
{
    unsigned char* target = RowCallPixels(row, firstColumn, lastColumn, pixels);
    if (target == nullptr)
        return;
    // Counted because CallFilterProc takes a returned row as a sign that the filter ran.
    ++hostSession.rowsReturned;
    const int count = lastColumn - firstColumn + 1;
    if (hostSession.image->channels == 3) {
        memcpy(target, pixels, size_t(count) * 3);
        return;
    }
    // The alpha stays as it was.
    for (int x = 0; x < count; ++x)
        memcpy(target + x * 4, pixels + x * 3, 3);
}

}  // namespace

// To be called once in a process: the window class stays registered after StopHostWindow, and
// registering it again would fail.
int StartHostWindow()
{
    WNDCLASSW windowType = {};
    windowType.lpfnWndProc = HostWindowProc;
    windowType.hInstance = GetModuleHandleW(nullptr);
    windowType.lpszClassName = windowClass;
    if (!RegisterClassW(&windowType))
        return 0;
    // Created without WS_VISIBLE, so the window receives messages but does not appear.
    hostSession.window = CreateWindowW(windowClass, L"monohost", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                       CW_USEDEFAULT, 320, 240, nullptr, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
    return hostSession.window != nullptr;
}

void StopHostWindow()
{
    if (hostSession.window != nullptr)
        DestroyWindow(hostSession.window);
    hostSession.window = nullptr;
}

FilterOutcome CallFilterProc(const FilterModule& module, ImagePage* image, const std::string& directory,
                             DialogAnswer answer, const std::wstring& label)
{
    // Everything is reset before the module runs, so that an earlier call's messages and rows do
    // not count for this one.
    hostSession.image = image;
    hostSession.finished = 0;
    hostSession.rowsReturned = 0;
    hostSession.strayCalls = 0;
    hostSession.firstMessage.QuadPart = 0;
    LARGE_INTEGER start, end, frequency;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    // The module gets pointers to these locals, the row procedures by way of pointers to function
    // pointers, so they hold only until its procedure returns.
    int size[2] = {image->width, image->height};
    RowProc putCell = PutRow;
    RowProc getCell = GetRow;
    StartProgress(label);
    StartAnswering(answer);
    FilterOutcome outcome = {};
    outcome.result = module.proc(hostSession.window, size, &putCell, &getCell, directory.c_str());
    QueryPerformanceCounter(&end);
    // With the first message after 2 seconds and the end after 5, the dialog took 2 and the filter
    // 3. Without a message the whole time counts as the dialog's and the filter's is 0.
    const LARGE_INTEGER first = hostSession.firstMessage.QuadPart != 0 ? hostSession.firstMessage : end;
    outcome.dialogSeconds = double(first.QuadPart - start.QuadPart) / double(frequency.QuadPart);
    outcome.filterSeconds = double(end.QuadPart - first.QuadPart) / double(frequency.QuadPart);
    outcome.dialogsSeen = StopAnswering();
    CloseProgress();
    // Either sign is enough, so a module that never sends progressDone still counts as finished
    // once it has put back a row.
    outcome.finished = hostSession.finished || hostSession.rowsReturned > 0;
    outcome.strayCalls = hostSession.strayCalls;
    // A row call that comes after this is refused by RowCallPixels instead of reaching an image
    // the caller may have released.
    hostSession.image = nullptr;
    return outcome;
}

int CallFilterOption(const FilterModule& module, const std::string& directory, DialogAnswer answer,
                     int* dialogsSeen)
{
    StartAnswering(answer);
    const int result = module.option(hostSession.window, directory.c_str());
    *dialogsSeen = StopAnswering();
    return result;
}
