/*
 * Loads a filter module and looks up its three exports, all or nothing: FilterModule is filled
 * only once every name has been found. ModuleTitle then calls the first of them, and
 * DefaultModulePath names the module to load when none is given.
 */
#include "host/module/filter_module.h"

#include <cstring>

#include "host/platform/error_text.h"

int LoadFilterModule(const std::wstring& path, FilterModule* module, std::wstring* error)
{
    // LOAD_WITH_ALTERED_SEARCH_PATH below is defined only for an absolute path, so a relative name
    // is resolved first.
    wchar_t full[MAX_PATH * 4];
    const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH * 4, full, nullptr);
    if (length == 0 || length >= MAX_PATH * 4) {
        *error = L"cannot be loaded: " + DescribeLastError();
        return 0;
    }
    // Gives a missing file its own cause; the loader's error could as well mean a missing import.
    if (GetFileAttributesW(full) == INVALID_FILE_ATTRIBUTES) {
        *error = L"cannot be loaded: " + DescribeLastError();
        return 0;
    }
    // The module's own folder is searched for what it imports, not ours.
    const HMODULE handle = LoadLibraryExW(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (handle == nullptr) {
        *error = L"cannot be loaded: " + DescribeLastError();
        return 0;
    }
    const char* names[] = {"FilterGetTitle", "FilterProc", "FilterOption"};
    FARPROC exports[3];
    for (int i = 0; i < 3; ++i) {
        exports[i] = GetProcAddress(handle, names[i]);
        if (exports[i] == nullptr) {
            // The file is unloaded again and *module stays untouched, so a failed load leaves the
            // caller nothing to release.
            FreeLibrary(handle);
            *error = std::wstring(L"not a filter module: it has no export ") +
                     std::wstring(names[i], names[i] + strlen(names[i]));
            return 0;
        }
    }
    // The three pointers are valid only as long as this handle stays loaded.
    module->handle = handle;
    module->getTitle =
        reinterpret_cast<FilterGetTitleFunction>(reinterpret_cast<void*>(exports[0]));
    module->proc = reinterpret_cast<FilterProcFunction>(reinterpret_cast<void*>(exports[1]));
    module->option = reinterpret_cast<FilterOptionFunction>(reinterpret_cast<void*>(exports[2]));
    return 1;
}

std::string ModuleTitle(const FilterModule& module)
{
    // Room to spare: the module writes a string of its own length.
    char title[1024] = "";
    int first = 0, second = 0;
    module.getTitle(0, title, &first, &second);
    title[sizeof title - 1] = '\0';
    return title;
}

// C:\Tools\host.exe gives C:\Tools\ZQ_MONO.dll. Were the program's path unknown, the folder would
// be empty and the bare file name would remain.
std::wstring DefaultModulePath()
{
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + L"ZQ_MONO.dll";
}
