#pragma once
// Answers the module's modal dialog without a person, and without it ever
// being shown: a hook on this thread sees the dialog ("Monotone", a dialog of
// the host window) come back from WM_INITDIALOG, with its preview built from
// the host's rows, and sends it what a click of OK or Cancel sends. The
// module's dialog procedure then ends the dialog while it is still being set
// up, which Windows documents as destroying it before it is shown; where the
// system shows it anyway (Wine 8 does, from the template's WS_VISIBLE), the
// dialog is subclassed for its last moments and refuses to be shown. So no
// window appears on the screen and none is mapped on an X display, whose lack
// of a window manager would otherwise cost Wine about two seconds a dialog.
// A person's dialog is left alone; a timer only cancels it when the run is
// stopped (Ctrl+C).
#include <windows.h>

enum DialogAnswer {
    AskPerson = 0,
    AnswerOk = 1,      // IDOK
    AnswerCancel = 2,  // IDCANCEL
};

// Before the module is called with `host` as its window, on the thread that
// calls it. A stop of the run turns an answer into Cancel.
void StartAnswering(DialogAnswer answer, HWND host);
// After the call: how many of the module's dialogs were set up during it.
int StopAnswering();
