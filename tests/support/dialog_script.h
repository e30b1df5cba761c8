#pragma once
// Drives the module's modal dialog from inside its own message loop, as a user
// would: a thread timer set before the call finds the dialog and runs a
// scripted step (reading it, clicking, choosing), which ends the dialog.
#include <windows.h>

#include <functional>
#include <string>

// Runs `call` (which shows the dialog) with `step` scheduled for the moment the
// dialog is up. Returns false when no dialog appeared, or when the dialog was
// still up after the step and a watchdog had to cancel it.
bool WithDialog(const std::function<void(HWND dialog)>& step, const std::function<void()>& call);

void PressButton(HWND dialog, int id);  // OK (1) or Cancel (2), as a click does
void CloseBox(HWND dialog);             // the caption's close box
void PressEscape(HWND dialog);          // the Escape key, through the input queue
void ChooseMode(HWND dialog, int mode);  // a click on a list entry
std::string ListText(HWND dialog, int index);
std::wstring ControlText(HWND dialog, int id);
RECT ClientRectOf(HWND dialog, int id);
COLORREF PixelOf(HWND dialog, int id, int x, int y);
// A press at (x, y) of control `id`, a drag to each x of `path`, and a release;
// the input comes from a second thread while the dialog's drag loop polls.
void Drag(HWND dialog, int id, int x, int y, const std::initializer_list<int>& path);
void ClickAt(HWND dialog, int screenX, int screenY);
void PumpFor(int milliseconds);  // lets the dialog repaint
