#pragma once
// Counters of the resources the module takes from the system, for leak tests.
// The test build of the module (zq_mono_tally) routes its calls through these
// wrappers; every created or fetched handle is remembered until it is given back.
#include <windows.h>

struct TallyCounts {
    int globalBlocks;    // GlobalAlloc without GlobalFree
    int deviceContexts;  // GetDC/CreateCompatibleDC/BeginPaint without their release
    int gdiObjects;      // bitmaps, pens and brushes not deleted
    int strayReleases;   // releases of handles the module never took
    int created;         // every handle taken so far, to show the test did work
    int strandedSelections;  // pens, brushes, bitmaps the module left selected in a DC it gave back
};

TallyCounts TallyNow();
void TallyReset();
// While set, CreateDIBSection fails as it does when the system is out of room
// (cleared by TallyReset), so that tests can take the module's failure path.
void TallyFailDibSections(bool fail);

HGLOBAL WINAPI TallyGlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL WINAPI TallyGlobalFree(HGLOBAL block);
HDC WINAPI TallyGetDC(HWND window);
int WINAPI TallyReleaseDC(HWND window, HDC dc);
HDC WINAPI TallyCreateCompatibleDC(HDC dc);
BOOL WINAPI TallyDeleteDC(HDC dc);
HDC WINAPI TallyBeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL WINAPI TallyEndPaint(HWND window, const PAINTSTRUCT* paint);
HBITMAP WINAPI TallyCreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                     HANDLE section, DWORD offset);
HPEN WINAPI TallyCreatePen(int style, int width, COLORREF colour);
HBRUSH WINAPI TallyCreateSolidBrush(COLORREF colour);
BOOL WINAPI TallyDeleteObject(HGDIOBJ object);
HGDIOBJ WINAPI TallySelectObject(HDC dc, HGDIOBJ object);
