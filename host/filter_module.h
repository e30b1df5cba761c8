#pragma once
// A filter module loaded from its file, with its three exports.
#include <windows.h>

#include <string>

#include "plugin/host_interface.h"

typedef int(__cdecl* FilterGetTitleProc)(int ignored, char* title, int* first, int* second);
typedef int(__cdecl* FilterProcProc)(HWND host, int* size, RowProc* putCell, RowProc* getCell,
                                     const char* directory);
typedef int(__cdecl* FilterOptionProc)(HWND host, const char* directory);

struct FilterModule {
    HMODULE handle;
    FilterGetTitleProc getTitle;
    FilterProcProc proc;
    FilterOptionProc option;
};

// 1 when the file loads and has all three exports; else 0 and the cause.
int LoadFilterModule(const std::wstring& path, FilterModule* module, std::wstring* error);
std::string ModuleTitle(const FilterModule& module);
// The default module: ZQ_MONO.dll in the program's own folder.
std::wstring DefaultModulePath();
