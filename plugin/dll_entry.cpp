#include <windows.h>

#include "plugin/host_interface.h"

// The C runtime's own start-up for DLLs; it initialises the runtime and the
// static objects of the module.
extern "C" BOOL WINAPI DllMainCRTStartup(HANDLE instance, DWORD reason, LPVOID reserved);

BOOL WINAPI _DllMainCRTStartup(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    moduleInstance = instance;
    return DllMainCRTStartup(instance, reason, reserved);
}
