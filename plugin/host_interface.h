#pragma once
// What crosses the boundary to the host: the exports and the row callbacks.
#include <windows.h>

// Both row callbacks: (row, first column, last column, pixel row, -1), cdecl.
// The host passes the address of a cell holding the function's address, and
// every call goes through the cell's current content.
typedef void(__cdecl* RowProc)(int row, int firstColumn, int lastColumn, unsigned char* pixels,
                               int reserved);

extern "C" {
int __cdecl FilterGetTitle(int ignored, char* title, int* first, int* second);
int __cdecl FilterProc(HWND host, int* size, RowProc* putCell, RowProc* getCell,
                       const char* directory);
int __cdecl FilterOption(HWND host, const char* directory);
BOOL WINAPI _DllMainCRTStartup(HINSTANCE instance, DWORD reason, LPVOID reserved);
}

extern HINSTANCE moduleInstance;
