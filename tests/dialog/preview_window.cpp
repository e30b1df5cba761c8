/*
 * Builds and paints a popup window with a black static child that has the preview box's control
 * id, so preview code can be run without the real dialog. MakeBoxWindow creates both windows and
 * returns the parent. PreviewBox then finds the child by its id.
 */
#include "tests/dialog/preview_window.h"

#include <algorithm>

#include "dialog/resource.h"
#include "plugin/filter_run.h"
#include "tests/support/fake_host.h"

HWND MakeBoxWindow(int boxWidth, int boxHeight)
{
    static const char className[] = "ZqPreviewTestWindow";
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = className;
    // A second call in the same process fails here because the class name is taken. The result is
    // ignored, since the first registration still serves CreateWindowA.
    RegisterClassA(&windowClass);
    // The window stays small whatever the box: only the box's own size matters.
    const HWND window = CreateWindowA(className, "preview", WS_POPUP | WS_VISIBLE, 0, 0,
                                      std::min(boxWidth, 400) + 20, std::min(boxHeight, 400) + 20,
                                      nullptr, nullptr, windowClass.hInstance, nullptr);
    CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, 0, 0, boxWidth, boxHeight,
                  window, reinterpret_cast<HMENU>(IDC_PREVIEW), windowClass.hInstance, nullptr);
    // RDW_UPDATENOW paints before the call returns, so the black is already there for the caller.
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    return window;
}

HWND PreviewBox(HWND window) { return GetDlgItem(window, IDC_PREVIEW); }

