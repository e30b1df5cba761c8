#pragma once
// The built ZQ_MONO.dll, which the build puts beside every test program.
#include <windows.h>

#include <string>

#include "plugin/host_interface.h"

using FilterProcFn = int(__cdecl*)(HWND, int*, RowProc*, RowProc*, const char*);
using FilterOptionFn = int(__cdecl*)(HWND, const char*);

struct BuiltModule {
    HMODULE handle;
    FilterProcFn filterProc;
    FilterOptionFn filterOption;
};

std::string BuiltModulePath();
const BuiltModule& TheBuiltModule();  // loaded on first use, kept loaded
