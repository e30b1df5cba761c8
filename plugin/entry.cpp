#include <windows.h>

#include <cstring>

#include "plugin/filter_run.h"
#include "plugin/host_interface.h"
#include "settings/settings.h"

HINSTANCE moduleInstance;

// The C runtime's own start-up for DLLs; it initialises the runtime and the
// static objects of the module.
extern "C" BOOL WINAPI DllMainCRTStartup(HANDLE instance, DWORD reason, LPVOID reserved);

BOOL WINAPI _DllMainCRTStartup(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    moduleInstance = instance;
    return DllMainCRTStartup(instance, reason, reserved);
}

int __cdecl FilterGetTitle(int, char* title, int* first, int* second)
{
    static const char name[] = "Monotone";
    memcpy(title, name, sizeof name);
    *first = 0;
    *second = 10;
    return 1;
}

int __cdecl FilterProc(HWND host, int* size, RowProc* putCell, RowProc* getCell,
                       const char* directory)
{
    filterContext.host = host;
    filterContext.size = size;
    filterContext.putCell = putCell;
    filterContext.getCell = getCell;
    filterContext.width = size[0];
    filterContext.height = size[1];
    if (AllocRowBuffer() == nullptr)
        return 0;
    LoadSettings(directory);
    RunFilter();
    return 1;
}

int __cdecl FilterOption(HWND, const char* directory)
{
    LoadSettings(directory);
    return 1;
}
