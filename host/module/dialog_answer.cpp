#include "host/module/dialog_answer.h"

#include <windows.h>

#include "host/platform/stop_request.h"

namespace {

struct AnswerState {
    DialogAnswer answer;
    UINT_PTR timer;
    HWND lastSeen;
    int dialogsSeen;
};

AnswerState answerState;

const wchar_t dialogTitle[] = L"Monotone";

BOOL CALLBACK FindDialog(HWND window, LPARAM found)
{
    wchar_t className[16], title[32];
    if (GetClassNameW(window, className, 16) && wcscmp(className, L"#32770") == 0 &&
        GetWindowTextW(window, title, 32) && wcscmp(title, dialogTitle) == 0 && IsWindowEnabled(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK LookForDialog(HWND, UINT, UINT_PTR, DWORD)
{
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dialog));
    if (dialog == nullptr)
        return;
    if (dialog != answerState.lastSeen) {
        answerState.lastSeen = dialog;
        ++answerState.dialogsSeen;
    }
    // A stop of the run (Ctrl+C) cancels the dialog, even one a person is answering.
    const DialogAnswer answer = StopRequested() ? AnswerCancel : answerState.answer;
    if (answer == AskPerson)
        return;
    // What the dialog receives when its button is clicked.
    const int id = answer == AnswerOk ? IDOK : IDCANCEL;
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

}  // namespace

void StartAnswering(DialogAnswer answer)
{
    answerState = AnswerState{answer, 0, nullptr, 0};
    answerState.timer = SetTimer(nullptr, 0, 10, LookForDialog);
}

int StopAnswering()
{
    if (answerState.timer != 0)
        KillTimer(nullptr, answerState.timer);
    // A tick already queued would otherwise run during a later dialog.
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
        ;
    answerState.timer = 0;
    return answerState.dialogsSeen;
}
