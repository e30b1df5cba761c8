#pragma once
// A filter module loaded from its file, with its three exports.
#include <windows.h>

#include <string>

#include "plugin/host_interface.h"

struct FilterModule {
    HMODULE handle;
    FilterGetTitleFunction getTitle;
    FilterProcFunction proc;
    FilterOptionFunction option;
};

// 1 when the file loads and has all three exports; else 0 and the cause.
int LoadFilterModule(const std::wstring& path, FilterModule* module, std::wstring* error);
std::string ModuleTitle(const FilterModule& module);
// The default module: ZQ_MONO.dll in the program's own folder.
std::wstring DefaultModulePath();
