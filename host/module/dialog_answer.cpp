#include "host/module/dialog_answer.h"

#include <cwchar>

#include "host/platform/stop_request.h"

namespace {

struct AnswerState {
    DialogAnswer answer;
    HWND host;
    HHOOK hook;
    UINT_PTR timer;       // a person's dialog: cancelled when the run stops
    HWND answered;        // the dialog answered, subclassed until it goes
    WNDPROC dialogProc;   // its window procedure before the subclass
    int dialogsSeen;
};

// The hook's and the timer's callbacks carry no context of their own.
AnswerState answerState;

const wchar_t dialogTitle[] = L"Monotone";

int IsModuleDialog(HWND window)
{
    wchar_t className[16], title[32];
    return GetClassNameW(window, className, 16) && wcscmp(className, L"#32770") == 0 &&
           GetWindowTextW(window, title, 32) && wcscmp(title, dialogTitle) == 0 &&
           GetWindow(window, GW_OWNER) == answerState.host;
}

// What the dialog receives when its button is clicked.
void PressButton(HWND dialog, DialogAnswer answer)
{
    const int id = answer == AnswerOk ? IDOK : IDCANCEL;
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// The answered dialog's last messages: a request to show it is refused, as
// WM_WINDOWPOSCHANGING lets a window refuse a change by clearing its flag,
// and it is not activated either.
LRESULT CALLBACK RefuseShow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int unicode = IsWindowUnicode(window) ? 1 : 0;
    const WNDPROC original = answerState.dialogProc;
    if (message == WM_WINDOWPOSCHANGING) {
        WINDOWPOS* position = reinterpret_cast<WINDOWPOS*>(lParam);
        if (position->flags & SWP_SHOWWINDOW)
            position->flags = (position->flags & ~SWP_SHOWWINDOW) | SWP_NOACTIVATE;
    } else if (message == WM_NCDESTROY) {
        if (unicode)
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        else
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        answerState.answered = nullptr;
    }
    return unicode ? CallWindowProcW(original, window, message, wParam, lParam)
                   : CallWindowProcA(original, window, message, wParam, lParam);
}

// The subclass in the window's own character set (the module's dialog comes
// from DialogBoxParamA), so that its messages stay as they were.
void Subclass(HWND dialog)
{
    const LONG_PTR procedure = reinterpret_cast<LONG_PTR>(RefuseShow);
    answerState.dialogProc = reinterpret_cast<WNDPROC>(IsWindowUnicode(dialog)
                                                           ? SetWindowLongPtrW(dialog, GWLP_WNDPROC, procedure)
                                                           : SetWindowLongPtrA(dialog, GWLP_WNDPROC, procedure));
    answerState.answered = dialog;
}

// After each message a window of this thread has processed: the module's
// dialog set up, its preview built.
LRESULT CALLBACK AfterMessage(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPRETSTRUCT* sent = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->message == WM_INITDIALOG && IsModuleDialog(sent->hwnd)) {
        ++answerState.dialogsSeen;
        const DialogAnswer answer = StopRequested() ? AnswerCancel : answerState.answer;
        if (answerState.answer != AskPerson && answerState.answered == nullptr) {
            Subclass(sent->hwnd);
            PressButton(sent->hwnd, answer);
        }
        // One dialog a call: the hook goes once it is seen, so that the
        // module's progress messages, one every few rows, are not slowed by
        // it (under Wine a hooked message costs about 50 microseconds more).
        const LRESULT next = CallNextHookEx(nullptr, code, wParam, lParam);
        UnhookWindowsHookEx(answerState.hook);
        answerState.hook = nullptr;
        return next;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

BOOL CALLBACK FindShownDialog(HWND window, LPARAM found)
{
    if (IsModuleDialog(window) && IsWindowEnabled(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// A stop of the run (Ctrl+C) cancels a dialog that a person is answering.
void CALLBACK CancelOnStop(HWND, UINT, UINT_PTR, DWORD)
{
    if (!StopRequested())
        return;
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindShownDialog, reinterpret_cast<LPARAM>(&dialog));
    if (dialog != nullptr)
        PressButton(dialog, AnswerCancel);
}

}  // namespace

void StartAnswering(DialogAnswer answer, HWND host)
{
    answerState = AnswerState{answer, host, nullptr, 0, nullptr, nullptr, 0};
    answerState.hook = SetWindowsHookExW(WH_CALLWNDPROCRET, AfterMessage, nullptr, GetCurrentThreadId());
    if (answer == AskPerson)
        answerState.timer = SetTimer(nullptr, 0, 50, CancelOnStop);
}

int StopAnswering()
{
    if (answerState.hook != nullptr)
        UnhookWindowsHookEx(answerState.hook);
    if (answerState.timer != 0) {
        KillTimer(nullptr, answerState.timer);
        // A tick already queued would otherwise run during a later dialog.
        MSG message;
        while (PeekMessageW(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
            ;
    }
    answerState.hook = nullptr;
    answerState.timer = 0;
    return answerState.dialogsSeen;
}
