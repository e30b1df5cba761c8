/*
 * Operates a modal dialog from the thread that opens it. WithDialog starts a timer and then makes
 * the blocking call; the dialog's own message loop runs OnTimer, which finds the dialog and passes
 * it once to the step. The other functions are tools for such a step: they click, type, drag and
 * read controls. The state is shared by the whole file, so only one WithDialog can run at a time.
 */
#include "tests/support/dialog_script.h"

#include <thread>
#include <vector>

namespace {

std::function<void(HWND)> pendingStep;
bool dialogSeen;
DWORD startTick;
UINT_PTR timer;

BOOL CALLBACK MatchDialog(HWND window, LPARAM result)
{
    char name[32] = "";
    GetClassNameA(window, name, sizeof name);
    if (lstrcmpA(name, "#32770") == 0 && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(result) = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindDialog()
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), MatchDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD)
{
    const HWND dialog = FindDialog();
    if (dialog != nullptr && pendingStep) {
        dialogSeen = true;
        // Taken out before it runs: a step that pumps messages, as PumpFor does, lets this timer
        // fire again, and the step must not start twice.
        auto step = std::move(pendingStep);
        pendingStep = nullptr;
        step(dialog);
        return;
    }
    // The step has run but the dialog is still up after 20 s: end it so that
    // the test fails instead of hanging.
    if (dialog != nullptr && GetTickCount() - startTick > 20000)
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}

void SendMouse(DWORD flags)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
}

}  // namespace

bool WithDialog(const std::function<void(HWND)>& step, const std::function<void()>& call)
{
    pendingStep = step;
    dialogSeen = false;
    startTick = GetTickCount();
    // Without a window the system picks the timer's id, so the returned one is needed to stop it.
    timer = SetTimer(nullptr, 0, 30, OnTimer);
    call();
    KillTimer(nullptr, timer);
    // True only if the dialog appeared, its step was started and the whole call took less than 20
    // seconds. The unsigned difference stays right when the tick count wraps.
    const bool finished = dialogSeen && !pendingStep && GetTickCount() - startTick < 20000;
    // Drops a step that never ran, so it cannot meet a later dialog.
    pendingStep = nullptr;
    return finished;
}

void PressButton(HWND dialog, int id)
{
    SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

void CloseBox(HWND dialog) { SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }

void PressEscape(HWND dialog)
{
    // SendInput goes to whatever has the keyboard focus, so the dialog is brought forward and its
    // list focused first.
    SetForegroundWindow(dialog);
    SetFocus(GetDlgItem(dialog, 120));
    INPUT keys[2] = {};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = VK_ESCAPE;
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof keys[0]);
}

void ChooseMode(HWND dialog, int mode)
{
    const HWND list = GetDlgItem(dialog, 120);
    SendMessageA(list, LB_SETCURSEL, mode, 0);
    // LB_SETCURSEL does not notify the parent, so the selection change is reported by hand.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(120, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

std::string ListText(HWND dialog, int index)
{
    char text[256] = "";
    SendDlgItemMessageA(dialog, 120, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text));
    return text;
}

std::wstring ControlText(HWND dialog, int id)
{
    wchar_t text[256] = L"";
    GetWindowTextW(GetDlgItem(dialog, id), text, 256);
    return text;
}

RECT ClientRectOf(HWND dialog, int id)
{
    RECT r{};
    GetClientRect(GetDlgItem(dialog, id), &r);
    return r;
}

COLORREF PixelOf(HWND dialog, int id, int x, int y)
{
    const HWND control = GetDlgItem(dialog, id);
    const HDC dc = GetDC(control);
    const COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(control, dc);
    return colour;
}

void PumpFor(int milliseconds)
{
    const DWORD end = GetTickCount() + milliseconds;
    MSG message;
    while (GetTickCount() < end) {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(5);
    }
}

void Drag(HWND dialog, int id, int x, int y, const std::initializer_list<int>& path)
{
    POINT start{x, y};
    ClientToScreen(GetDlgItem(dialog, id), &start);
    // Converted to screen coordinates here, so the thread needs only the points and not the
    // dialog.
    std::vector<POINT> points;
    for (int px : path) {
        POINT p{px, y};
        ClientToScreen(GetDlgItem(dialog, id), &p);
        points.push_back(p);
    }
    SetCursorPos(start.x, start.y);
    // The press reaches the dialog's queue now; the rest comes while its drag
    // loop polls the button.
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    // The points are captured by copy because Drag returns while the thread still runs. With three
    // points the button goes up after about 100 + 3 * 60 = 280 ms.
    std::thread mover([points] {
        Sleep(100);
        for (const POINT& p : points) {
            SetCursorPos(p.x, p.y);
            Sleep(60);
        }
        SendMouse(MOUSEEVENTF_LEFTUP);
    });
    // Waiting for the thread here would keep the dialog's thread from running its drag loop.
    mover.detach();
}

void ClickAt(HWND, int screenX, int screenY)
{
    // Takes screen coordinates, whereas Drag and PixelOf take those of a control.
    SetCursorPos(screenX, screenY);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    SendMouse(MOUSEEVENTF_LEFTUP);
}
