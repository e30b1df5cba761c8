/*
 * Loads ZQ_MONO.dll from the folder of the running test program on the first call and hands out
 * its two procedures, looked up by name, from one static struct.
 */
#include "tests/support/built_module.h"

std::string BuiltModulePath()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    const std::string program(path);
    // The separator stays in the path; with none found, npos + 1 wraps to 0 and leaves the bare
    // file name.
    return program.substr(0, program.find_last_of("\\/") + 1) + "ZQ_MONO.dll";
}

const BuiltModule& TheBuiltModule()
{
    static const BuiltModule module = [] {
        BuiltModule m{};
        m.handle = LoadLibraryA(BuiltModulePath().c_str());
        m.filterProc = reinterpret_cast<FilterProcFunction>(
            reinterpret_cast<void*>(GetProcAddress(m.handle, "FilterProc")));
        m.filterOption = reinterpret_cast<FilterOptionFunction>(
            reinterpret_cast<void*>(GetProcAddress(m.handle, "FilterOption")));
        return m;
    }();
    return module;
}
