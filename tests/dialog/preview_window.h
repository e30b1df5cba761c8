#pragma once
// What the dialog gives the preview, for tests: a plain window holding a black
// rectangle static with the preview box's id, of the size the test asks for,
// and a filter context pointed at the fake host.
#include <windows.h>

#include "tests/support/attach_fake_host.h"

HWND MakeBoxWindow(int boxWidth, int boxHeight);
HWND PreviewBox(HWND window);
// The fake host's size, callbacks and window into the filter context.
