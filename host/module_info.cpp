// Loads a filter module and prints its title and the addresses of its exports.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv)
{
    // A bare name such as the default is found through the system's DLL search order.
    const char* path = argc > 1 ? argv[1] : "ZQ_MONO.dll";
    const HMODULE module = LoadLibraryA(path);
    if (module == nullptr) {
        fprintf(stderr, "%s: cannot load the module (error %lu)\n", path, GetLastError());
        return 1;
    }
    using GetTitle = int(__cdecl*)(int, char*, int*, int*);
    // The cast through void* turns the generic pointer of GetProcAddress into the typed one.
    const auto getTitle =
        reinterpret_cast<GetTitle>(reinterpret_cast<void*>(GetProcAddress(module, "FilterGetTitle")));
    if (getTitle == nullptr) {
        fprintf(stderr, "%s: no FilterGetTitle export\n", path);
        return 1;
    }
    // Title and numbers start empty, so the line printed below is defined even when the module
    // fills in nothing.
    char title[256] = "";
    int first = 0, second = 0;
    getTitle(0, title, &first, &second);
    printf("%s: \"%s\" (%d, %d)\n", path, title, first, second);
    const char* names[] = {"FilterGetTitle", "FilterProc", "FilterOption", "_DllMainCRTStartup"};
    // A missing name is only printed; the exit status stays 0.
    for (const char* name : names)
        printf("  %-20s %s\n", name, GetProcAddress(module, name) ? "exported" : "missing");
    FreeLibrary(module);
    return 0;
}
