/*
 * Runs the settings dialog on the shared monoSettings: a list choice or a bar drag is stored there
 * at once, then the preview is converted and drawn again. Opening fills the list and builds the
 * preview, WM_PAINT draws it along with the bars, and WM_DESTROY frees it. OK ends the dialog with
 * 1, cancel and close with 0.
 */
#include "dialog/mono_dialog.h"

#include "colour/monotone.h"
#include "dialog/bars.h"
#include "dialog/preview.h"
#include "dialog/resource.h"

namespace {

// In MonoMode order: the list position is the mode value.
const char* const modeTexts[] = {
    "Black and White (Weighted)",
    "Black and White (RGB Balanced)",
    "Black and White (Brightness)",
    "Hue at Choice",
    "Hue and Saturation at Choice",
};

void InitDialog(HWND dialog)
{
    const HWND list = GetDlgItem(dialog, IDC_MODE_LIST);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    // Inserting at the end does not sort, although the list carries LBS_SORT.
    for (const char* text : modeTexts)
        SendMessageA(list, LB_INSERTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(text));
    // A mode outside 0 to 4 selects no entry; ListNotified then gets LB_ERR and leaves the mode as
    // it is.
    SendMessageA(list, LB_SETCURSEL, WPARAM(monoSettings.mode), 0);
    CenterWindow(dialog);
    SetHueLabel(dialog);
    SetSaturationLabel(dialog);
    BuildPreview(dialog);
}

void PaintDialog(HWND dialog)
{
    // Validates the dialog first, or WM_PAINT would keep coming; the drawing below uses the
    // controls' own device contexts.
    PAINTSTRUCT paint;
    BeginPaint(dialog, &paint);
    EndPaint(dialog, &paint);
    // Each static repaints its black rectangle before the bars go over it.
    RefreshWindow(GetDlgItem(dialog, IDC_HUE_BAR));
    RefreshWindow(GetDlgItem(dialog, IDC_SATURATION_BAR));
    RefreshWindow(GetDlgItem(dialog, IDC_PREVIEW));
    DrawHueBar(dialog);
    DrawSaturationBar(dialog);
    // Markers invert what is under them, so each goes once over a freshly drawn bar; a second pass
    // would erase it.
    DrawHueMarker(dialog, monoSettings.hue);
    DrawSaturationMarker(dialog, monoSettings.saturation);
    DrawPreview(dialog);
}

// Every notification of the list counts, focus changes included.
void ListNotified(HWND dialog)
{
    const LRESULT selection = SendDlgItemMessageA(dialog, IDC_MODE_LIST, LB_GETCURSEL, 0, 0);
    if (selection == LB_ERR)
        return;
    monoSettings.mode = static_cast<int>(selection);
    UpdatePreview();
    DrawPreview(dialog);
    // Paints through PaintDialog before returning, so the bars turn to gradient or grey for the
    // new mode.
    RefreshWindow(dialog);
}

bool CursorOver(HWND dialog, int id, POINT cursor)
{
    RECT bar;
    GetWindowRect(GetDlgItem(dialog, id), &bar);
    return PtInRect(&bar, cursor) != FALSE;
}

// The bars' statics take no mouse input, so their clicks arrive here.
void ButtonPressed(HWND dialog)
{
    POINT cursor;
    GetCursorPos(&cursor);
    if (CursorOver(dialog, IDC_HUE_BAR, cursor))
        TrackHue(dialog);
    else if (CursorOver(dialog, IDC_SATURATION_BAR, cursor))
        TrackSaturation(dialog);
    else
        return;
    // Tracking returns only once the button is up, so the preview is converted once per drag, not
    // at each step.
    UpdatePreview();
    DrawPreview(dialog);
}

}  // namespace

INT_PTR CALLBACK MonoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        InitDialog(dialog);
        break;
    case WM_PAINT:
        PaintDialog(dialog);
        break;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            EndDialog(dialog, 1);
            break;
        case IDCANCEL:
            EndDialog(dialog, 0);
            break;
        case IDC_MODE_LIST:
            ListNotified(dialog);
            break;
        }
        break;
    case WM_SYSCOMMAND:
        if (LOWORD(wParam) == SC_CLOSE)
            EndDialog(dialog, 0);
        break;
    case WM_LBUTTONDOWN:
        ButtonPressed(dialog);
        break;
    case WM_DESTROY:
        FreePreview();
        break;
    }
    return 0;
}

void CenterWindow(HWND window)
{
    RECT frame;
    GetWindowRect(window, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // On a screen 1920 wide, a dialog of 400 starts at 760; one wider than the screen gets a
    // negative start and overhangs both sides equally.
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    MoveWindow(window, x, y, width, height, TRUE);
}

void RefreshWindow(HWND window)
{
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
}
