/*
 * Settles which folder holds the settings, in two spellings: a wide path for the host and one in
 * the system's code page for the module. The name is made absolute, given exactly one trailing
 * separator, converted and measured, and only a name that passes all this has its folder made.
 * *folder is filled along the way, so it counts only when the result is 1.
 */
#include "host/module/settings_folder.h"

#include <windows.h>
#include <shlobj.h>

#include "host/platform/file_system.h"

int OpenSettingsFolder(const std::wstring& requested, SettingsFolder* folder, std::wstring* error)
{
    std::wstring name = requested;
    if (name.empty()) {
        wchar_t* appData = nullptr;
        if (FAILED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &appData))) {
            *error = L"the user's application data folder is unknown";
            return 0;
        }
        name = std::wstring(appData) + L"\\ZQ_MONO";
        CoTaskMemFree(appData);
    }
    wchar_t full[MAX_PATH * 4];
    const DWORD length = GetFullPathNameW(name.c_str(), MAX_PATH * 4, full, nullptr);
    if (length == 0 || length >= MAX_PATH * 4) {
        *error = L"the settings folder's name is not usable";
        return 0;
    }
    folder->path.assign(full, length);
    // Three characters are a drive's root, C:\, whose separator belongs to the name and has to
    // stay.
    while (folder->path.size() > 3 && (folder->path.back() == L'\\' || folder->path.back() == L'/'))
        folder->path.pop_back();
    if (folder->path.back() != L'\\')
        folder->path += L'\\';

    BOOL lossy = FALSE;
    // This first pass only measures, terminator included. Best-fit letters are turned off because
    // a look-alike would name a different folder; such a character sets `lossy` instead.
    const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, folder->path.c_str(), -1, nullptr,
                                          0, nullptr, &lossy);
    if (bytes <= 0 || lossy) {
        *error = L"the settings folder's name cannot be spelt in the system's code page, which the "
                 L"module's 8-bit interface needs";
        return 0;
    }
    folder->forModule.assign(size_t(bytes), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, folder->path.c_str(), -1, &folder->forModule[0],
                        bytes, nullptr, nullptr);
    folder->forModule.pop_back();  // the terminating NUL
    // The limit is in bytes: in a double-byte code page a name can exceed it with fewer
    // characters.
    if (folder->forModule.size() > maxSettingsFolderBytes) {
        *error = L"the settings folder's name is " + std::to_wstring(folder->forModule.size()) +
                 L" bytes long with its separator; the module takes at most " +
                 std::to_wstring(maxSettingsFolderBytes);
        return 0;
    }
    // The folder is made from the name without its separator, C:\a for C:\a\, but a root keeps it,
    // as C: alone means the drive's current folder.
    const size_t keep = folder->path.size() > 3 ? folder->path.size() - 1 : folder->path.size();
    return MakeFolder(folder->path.substr(0, keep), error);
}
