// Small stand-in filter modules with the three-export interface, for what the
// real module cannot be made to do on purpose. Each DLL is this file built
// with one of:
//   FAKE_DIALOG      a modal dialog "Monotone" (OK / Cancel) before it inverts
//                    the image; logs each answer to fake_filter.log in the
//                    settings folder, and the folder string it was given, and
//                    to fake_shown.log each time its dialog was visible (shown
//                    on the screen) by the time it was answered or destroyed
//   FAKE_STRAY       inverts without a dialog, and also asks for rows and
//                    columns outside the image
//   FAKE_SCRAMBLE    hands rows back out of order and in part, asks again for
//                    rows it handed back, and leaves some alone (Scramble)
//   FAKE_FAILING     FilterProc returns 0 at once
//   FAKE_TITLE_ONLY  exports FilterGetTitle alone
//   FAKE_INIT_FAILS  has all three, but refuses to load: DllMain returns FALSE
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "plugin/host_interface.h"

#define EXPORT extern "C" __declspec(dllexport)

namespace {

HINSTANCE instance;
const char* logDirectory;  // the settings folder of the call under way

[[maybe_unused]] void Log(const char* directory, const char* line)
{
    char path[512];
    snprintf(path, sizeof path, "%sfake_filter.log", directory);
    if (FILE* file = fopen(path, "ab")) {
        fprintf(file, "%s\n", line);
        fclose(file);
    }
}

// Whether the dialog has been on the screen: made visible, or painted.
[[maybe_unused]] void NoteShown(HWND dialog, int* noted)
{
    if (*noted || !IsWindowVisible(dialog) || logDirectory == nullptr)
        return;
    *noted = 1;
    char path[512];
    snprintf(path, sizeof path, "%sfake_shown.log", logDirectory);
    if (FILE* file = fopen(path, "ab")) {
        fprintf(file, "shown\n");
        fclose(file);
    }
}

[[maybe_unused]] INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    static int noted;
    if (message == WM_INITDIALOG) {
        noted = 0;
        return TRUE;
    }
    if (message == WM_DESTROY || (message == WM_WINDOWPOSCHANGED &&
                                  (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW)))
        NoteShown(dialog, &noted);
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        NoteShown(dialog, &noted);
        EndDialog(dialog, LOWORD(wParam) == IDOK ? 1 : 0);
        return TRUE;
    }
    return FALSE;
}

[[maybe_unused]] void Invert(HWND host, const int* size, RowProc* putCell, RowProc* getCell)
{
    const int width = size[0], height = size[1];
    std::vector<unsigned char> row(size_t(width) * 3 + 16);
    for (int y = 0; y < height; ++y) {
        (*getCell)(y, 0, width - 1, row.data(), rowCallReserved);
        if (y % progressRowInterval == 0)
            SendMessageA(host, progressMessage, progressUpdate, y * 100 / height);
        for (int i = 0; i < width * 3; ++i)
            row[size_t(i)] = static_cast<unsigned char>(255 - row[size_t(i)]);
        (*putCell)(y, 0, width - 1, row.data(), rowCallReserved);
    }
    SendMessageA(host, progressMessage, progressDone, 0);
}

// From the bottom up, every row but every fifth (y % 5 == 4) with its left
// half inverted and only that half handed back; then from the top every third
// row asked for again, which is then the row as handed back (or as it was),
// and its right half inverted and handed back.
[[maybe_unused]] void Scramble(HWND host, const int* size, RowProc* putCell, RowProc* getCell)
{
    const int width = size[0], height = size[1], half = width / 2;
    std::vector<unsigned char> row(size_t(width) * 3 + 16);
    for (int y = height - 1; y >= 0; --y) {
        if (y % 5 == 4)
            continue;
        (*getCell)(y, 0, width - 1, row.data(), rowCallReserved);
        for (int i = 0; i < half * 3; ++i)
            row[size_t(i)] = static_cast<unsigned char>(255 - row[size_t(i)]);
        (*putCell)(y, 0, half - 1, row.data(), rowCallReserved);
    }
    for (int y = 0; y < height; y += 3) {
        (*getCell)(y, 0, width - 1, row.data(), rowCallReserved);
        for (int i = half * 3; i < width * 3; ++i)
            row[size_t(i)] = static_cast<unsigned char>(255 - row[size_t(i)]);
        (*putCell)(y, half, width - 1, row.data() + size_t(half) * 3, rowCallReserved);
    }
    SendMessageA(host, progressMessage, progressDone, 0);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    instance = module;
#ifdef FAKE_INIT_FAILS
    return reason != DLL_PROCESS_ATTACH;
#else
    (void)reason;
    return TRUE;
#endif
}

EXPORT int __cdecl FilterGetTitle(int, char* title, int* first, int* second)
{
    strcpy(title, "Fake filter");
    *first = titleFirstNumber;
    *second = titleSecondNumber;
    return 1;
}

#ifndef FAKE_TITLE_ONLY

EXPORT int __cdecl FilterProc(HWND host, int* size, RowProc* putCell, RowProc* getCell,
                              const char* directory)
{
#if defined(FAKE_FAILING)
    (void)host, (void)size, (void)putCell, (void)getCell, (void)directory;
    return 0;
#elif defined(FAKE_SCRAMBLE)
    (void)directory;
    Scramble(host, size, putCell, getCell);
    return 1;
#elif defined(FAKE_STRAY)
    (void)directory;
    unsigned char scratch[64] = {};
    (*getCell)(-1, 0, 0, scratch, rowCallReserved);
    (*getCell)(size[1], 0, 0, scratch, rowCallReserved);
    (*getCell)(0, 0, size[0], scratch, rowCallReserved);  // one column too many
    (*putCell)(0, -1, 0, scratch, rowCallReserved);
    Invert(host, size, putCell, getCell);
    return 1;
#else
    char line[400];
    snprintf(line, sizeof line, "directory %s", directory);
    Log(directory, line);
    logDirectory = directory;
    const INT_PTR answer = DialogBoxParamA(instance, "FAKE_DLG", host, DialogProc, 0);
    Log(directory, answer == 1 ? "proc OK" : "proc Cancel");
    if (answer == 1)
        Invert(host, size, putCell, getCell);
    return 1;
#endif
}

EXPORT int __cdecl FilterOption(HWND host, const char* directory)
{
#if defined(FAKE_DIALOG)
    logDirectory = directory;
    const INT_PTR answer = DialogBoxParamA(instance, "FAKE_DLG", host, DialogProc, 0);
    Log(directory, answer == 1 ? "option OK" : "option Cancel");
#else
    (void)host, (void)directory;
#endif
    return 1;
}

#endif
