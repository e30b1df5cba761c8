/*
 * Reads and writes the module's 12-byte settings record and translates modes to and from their
 * words. The integers are put together byte by byte, so the layout on disk does not depend on the
 * host's own. Values are passed on as they are: no range is checked in either direction.
 */
#include "host/module/settings_file.h"

#include <windows.h>

#include "host/platform/error_text.h"

namespace {

const wchar_t fileName[] = L"zq_mono.dat";

// The index is the mode number stored in the file, so the order is fixed; ModeName and
// ModeFromName both count on five entries.
const wchar_t* const modeNames[] = {L"weighted", L"rgb-balanced", L"brightness", L"hue",
                                    L"hue-saturation"};

int ReadInt32(const unsigned char* bytes)
{
    // Shifted as unsigned, because a top byte of 0x80 or more would not fit a signed int. 64 00 00
    // 00 gives 100, and FF FF FF FF gives -1.
    return int(unsigned(bytes[0]) | unsigned(bytes[1]) << 8 | unsigned(bytes[2]) << 16 |
               unsigned(bytes[3]) << 24);
}

void PutInt32(unsigned char* bytes, int value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(unsigned(value) >> (8 * i));
}

}  // namespace

std::wstring SettingsFilePath(const std::wstring& folder)
{
    return folder + fileName;
}

int ReadSettingsFile(const std::wstring& folder, HostSettings* settings, int* bytesHeld)
{
    const HANDLE file = CreateFileW(SettingsFilePath(folder).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    // The module, loaded afresh as it is in this process, reads what the
    // file holds over a zeroed record; a shorter file is read the same way.
    unsigned char bytes[12] = {};
    DWORD read = 0;
    const BOOL done = ReadFile(file, bytes, sizeof bytes, &read, nullptr);
    CloseHandle(file);
    // On either failure *settings keeps what the caller put there, such as the defaults.
    if (!done)
        return 0;
    *settings = HostSettings{ReadInt32(bytes), ReadInt32(bytes + 4), ReadInt32(bytes + 8)};
    // At most 12, as no more is asked for: a longer file looks the same as one of exactly 12
    // bytes.
    if (bytesHeld)
        *bytesHeld = int(read);
    return 1;
}

int WriteSettingsFile(const std::wstring& folder, const HostSettings& settings, std::wstring* error)
{
    unsigned char bytes[12];
    PutInt32(bytes, settings.mode);
    PutInt32(bytes + 4, settings.hue);
    PutInt32(bytes + 8, settings.saturation);
    const std::wstring path = SettingsFilePath(folder);
    // CREATE_ALWAYS empties an existing file at once, so its old settings are gone even if the
    // write then fails. No sharing is allowed, which keeps others from opening it half written.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (file == INVALID_HANDLE_VALUE ||
        (!WriteFile(file, bytes, sizeof bytes, &written, nullptr) || written != sizeof bytes)) {
        *error = L"cannot be written: " + DescribeLastError();
        // Closed only after the cause has been described, since CloseHandle may replace the last
        // error.
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        return 0;
    }
    CloseHandle(file);
    return 1;
}

const wchar_t* ModeName(int mode)
{
    return mode >= 0 && mode < 5 ? modeNames[mode] : nullptr;
}

int ModeFromName(const std::wstring& name, int* mode)
{
    for (int i = 0; i < 5; ++i) {
        // Words match in any letter case, numbers only in their plain form: "HUE" and "3" both
        // give 3, "03" gives nothing.
        if (_wcsicmp(name.c_str(), modeNames[i]) == 0 || name == std::to_wstring(i)) {
            *mode = i;
            return 1;
        }
    }
    return 0;
}
