#include <windows.h>

#include <cstring>

#include "dialog/mono_dialog.h"
#include "plugin/filter_run.h"
#include "plugin/host_interface.h"
#include "screen/screen_output.h"
#include "settings/settings.h"

HINSTANCE moduleInstance;

int __cdecl FilterGetTitle(int, char* title, int* first, int* second)
{
    static const char name[] = "Monotone";
    memcpy(title, name, sizeof name);
    *first = titleFirstNumber;
    *second = titleSecondNumber;
    return 1;
}

namespace {

INT_PTR RunDialog(HWND host)
{
    return DialogBoxParamA(moduleInstance, "zq_monodlg", host, MonoDialogProc, 0);
}

}  // namespace

int __cdecl FilterProc(HWND host, int* size, RowProc* putCell, RowProc* getCell,
                       const char* directory)
{
    // Without a size record or callback cells there is no image to work on.
    if (size == nullptr || putCell == nullptr || getCell == nullptr)
        return 0;
    filterContext.host = host;
    filterContext.size = size;
    filterContext.putCell = putCell;
    filterContext.getCell = getCell;
    filterContext.width = size[0];
    filterContext.height = size[1];
    if (AllocRowBuffer() == nullptr)
        return 0;
    LoadSettings(directory);
    ProbeScreen(host);
    // Only 0 is a refusal: a dialog that could not be created (-1) filters
    // with the settings as loaded.
    if (RunDialog(host) == 0) {
        ReleaseScreen();
        FreeRowBuffer();
        return 1;
    }
    SaveSettings(directory);
    ReleaseScreen();
    RunFilter();
    return 1;
}

int __cdecl FilterOption(HWND host, const char* directory)
{
    // The dialog runs without an image: an empty preview, no row fetched, and
    // nothing of an earlier host's call is used.
    filterContext = FilterContext{};
    filterContext.host = host;
    LoadSettings(directory);
    ProbeScreen(host);
    if (RunDialog(host) != 0)
        SaveSettings(directory);
    ReleaseScreen();
    return 1;
}
