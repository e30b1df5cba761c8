#pragma once
// What crosses the boundary to the host: the exports, the row callbacks and the
// messages to the host's window. The module, monohost, the bench and the tests'
// fake hosts and modules all take the protocol from here.
#include <windows.h>

#include <type_traits>

// Both row callbacks: (row, first column, last column, pixel row, reserved),
// cdecl. The host passes the address of a cell holding the function's address,
// and every call goes through the cell's current content.
typedef void(__cdecl* RowProc)(int row, int firstColumn, int lastColumn, unsigned char* pixels,
                               int reserved);
// What the module always passes as a row call's fifth argument.
const int rowCallReserved = -1;

// The filter run's messages to the host window, sent with SendMessageA:
// progressMessage with wParam progressUpdate and lParam the percent done (0 to
// 99) for rows 0, progressRowInterval, twice that..., then once progressMessage
// with progressDone and 0.
const UINT progressMessage = WM_USER;
const WPARAM progressUpdate = 3;
const WPARAM progressDone = 0;
const int progressRowInterval = 5;

// The two numbers FilterGetTitle stores beside the title.
const int titleFirstNumber = 0;
const int titleSecondNumber = 10;

extern "C" {
int __cdecl FilterGetTitle(int ignored, char* title, int* first, int* second);
int __cdecl FilterProc(HWND host, int* size, RowProc* putCell, RowProc* getCell,
                       const char* directory);
int __cdecl FilterOption(HWND host, const char* directory);
BOOL WINAPI _DllMainCRTStartup(HINSTANCE instance, DWORD reason, LPVOID reserved);
}

// The exports as a host finds them with GetProcAddress.
typedef int(__cdecl* FilterGetTitleFunction)(int ignored, char* title, int* first, int* second);
typedef int(__cdecl* FilterProcFunction)(HWND host, int* size, RowProc* putCell, RowProc* getCell,
                                         const char* directory);
typedef int(__cdecl* FilterOptionFunction)(HWND host, const char* directory);
static_assert(std::is_same_v<decltype(&FilterGetTitle), FilterGetTitleFunction>);
static_assert(std::is_same_v<decltype(&FilterProc), FilterProcFunction>);
static_assert(std::is_same_v<decltype(&FilterOption), FilterOptionFunction>);

extern HINSTANCE moduleInstance;
