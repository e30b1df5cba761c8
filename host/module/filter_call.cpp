/*
 * Runs a loaded module's exports against a hidden window and measures what happens. CallFilterProc
 * fills the one static session, and while the module runs, its messages arrive in HostWindowProc
 * and its row calls in GetRow and PutRow, which find the picture and the counters there.
 * Afterwards the session is turned into a FilterOutcome and its pointers are cleared.
 * StartHostWindow comes before either kind of call, since both pass the session's window.
 */
#include "host/module/filter_call.h"

#include <windows.h>

namespace {

// Apart from the window, which lasts from StartHostWindow to StopHostWindow, the fields belong to
// one FilterProc call and are reset at its start.
struct HostSession {
    HWND window;
    FilterPicture* picture;  // the picture being served, during a FilterProc call
    FilterProgress* progress;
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
    // Any progress message, whatever its wParam, marks the end of the dialog's time; later ones
    // leave the mark alone.
    if (hostSession.firstMessage.QuadPart == 0)
        QueryPerformanceCounter(&hostSession.firstMessage);
    // Noted before the check for a missing progress receiver, so that `finished` is right for a
    // caller who passes none.
    if (wParam == progressDone)
        hostSession.finished = 1;
    if (hostSession.progress == nullptr)
        return 0;
    if (wParam == progressUpdate)
        hostSession.progress->Show(int(lParam));
    else if (wParam == progressDone)
        hostSession.progress->End();
    return 0;
}

// Whether columns first..last of a row lie inside the picture: a module's
// fault must not become the host's. A call outside it is counted and ignored.
int RowCallInside(int row, int firstColumn, int lastColumn, const unsigned char* pixels)
{
    const FilterPicture* picture = hostSession.picture;
    // Columns are inclusive, so in a picture 100 wide 0..99 passes and 0..100 is stray. A last
    // column one below the first, such as 5..4, is an empty range and passes with a count of 0.
    if (picture == nullptr || pixels == nullptr || row < 0 || row >= picture->height || firstColumn < 0 ||
        lastColumn >= picture->width || lastColumn < firstColumn - 1) {
        ++hostSession.strayCalls;
        return 0;
    }
    return 1;
}

// A stray call leaves the module's buffer as it was.
void __cdecl GetRow(int row, int firstColumn, int lastColumn, unsigned char* pixels, int)
{
    if (RowCallInside(row, firstColumn, lastColumn, pixels))
        hostSession.picture->GetPixels(row, firstColumn, lastColumn - firstColumn + 1, pixels);
}

void __cdecl PutRow(int row, int firstColumn, int lastColumn, unsigned char* pixels, int)
{
    if (!RowCallInside(row, firstColumn, lastColumn, pixels))
        return;
    // Counted because a returned row also proves that the module filtered, should the final
    // message not come.
    ++hostSession.rowsReturned;
    hostSession.picture->PutPixels(row, firstColumn, lastColumn - firstColumn + 1, pixels);
}

}  // namespace

int StartHostWindow()
{
    WNDCLASSW windowType = {};
    windowType.lpfnWndProc = HostWindowProc;
    windowType.hInstance = GetModuleHandleW(nullptr);
    windowType.lpszClassName = windowClass;
    if (!RegisterClassW(&windowType))
        return 0;
    // Created without WS_VISIBLE and not shown later, so it stays off the screen while it still
    // serves as owner and message target.
    hostSession.window = CreateWindowW(windowClass, L"monohost", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                       CW_USEDEFAULT, 320, 240, nullptr, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
    return hostSession.window != nullptr;
}

// Has to run on the thread that made the window, as DestroyWindow works on no other. A second call
// does nothing.
void StopHostWindow()
{
    if (hostSession.window != nullptr)
        DestroyWindow(hostSession.window);
    hostSession.window = nullptr;
}

FilterOutcome CallFilterProc(const FilterModule& module, FilterPicture* picture, FilterProgress* progress,
                             const std::string& directory, DialogAnswer answer)
{
    // The session is complete before the module runs, because its callbacks may come at once.
    hostSession.picture = picture;
    hostSession.progress = progress;
    hostSession.finished = 0;
    hostSession.rowsReturned = 0;
    hostSession.strayCalls = 0;
    hostSession.firstMessage.QuadPart = 0;
    LARGE_INTEGER start, end, frequency;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    int size[2] = {picture->width, picture->height};
    // The module takes the addresses of these pointers, not the functions themselves, so the
    // variables have to live through the call.
    RowProc putCell = PutRow;
    RowProc getCell = GetRow;
    StartAnswering(answer, hostSession.window);
    FilterOutcome outcome = {};
    outcome.result = module.proc(hostSession.window, size, &putCell, &getCell, directory.c_str());
    QueryPerformanceCounter(&end);
    // Without a progress message, as after a cancelled dialog, the whole call counts as dialog
    // time and the filter time is 0. At 1000 ticks a second, start 1000, first 3000 and end 8000
    // give 2 and 5 seconds.
    const LARGE_INTEGER first = hostSession.firstMessage.QuadPart != 0 ? hostSession.firstMessage : end;
    outcome.dialogSeconds = double(first.QuadPart - start.QuadPart) / double(frequency.QuadPart);
    outcome.filterSeconds = double(end.QuadPart - first.QuadPart) / double(frequency.QuadPart);
    outcome.dialogsSeen = StopAnswering();
    outcome.finished = hostSession.finished || hostSession.rowsReturned > 0;
    outcome.strayCalls = hostSession.strayCalls;
    // A row call that came after this would be counted as stray instead of reaching a picture that
    // may be gone.
    hostSession.picture = nullptr;
    hostSession.progress = nullptr;
    return outcome;
}

// No picture or progress is set here: the option export gets no row callbacks, and progress
// messages find no receiver.
int CallFilterOption(const FilterModule& module, const std::string& directory, DialogAnswer answer,
                     int* dialogsSeen)
{
    StartAnswering(answer, hostSession.window);
    const int result = module.option(hostSession.window, directory.c_str());
    *dialogsSeen = StopAnswering();
    return result;
}
