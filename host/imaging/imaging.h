#pragma once
// The imaging component on a thread: COM initialised for it, and a factory of
// its own for every read and write, so that any thread that has started
// imaging may read and write images at the same time as another.
#include <windows.h>
#include <wincodec.h>

#include <string>

int StartImaging();  // 1 when COM is initialised on this thread and the imaging component works
void StopImaging();
HRESULT MakeImagingFactory(IWICImagingFactory** factory);
// The container code's notes, which are ASCII, as the program's wide text.
std::wstring WidenNote(const std::string& note);
