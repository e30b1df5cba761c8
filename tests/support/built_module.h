#pragma once
// The built ZQ_MONO.dll, which the build puts beside every test program.
#include <windows.h>

#include <string>

#include "plugin/host_interface.h"

struct BuiltModule {
    HMODULE handle;
    FilterProcFunction filterProc;
    FilterOptionFunction filterOption;
};

std::string BuiltModulePath();
const BuiltModule& TheBuiltModule();  // loaded on first use, kept loaded
