#pragma once
// The folder that holds the module's settings file, and its name as the
// module takes it: an 8-bit string in the system's code page that ends with a
// separator and leaves room for the file name in the module's 256-byte path.
#include <string>

const size_t maxSettingsFolderBytes = 244;

struct SettingsFolder {
    std::wstring path;     // full, ending with '\'
    std::string forModule; // the same in the code page
};

// `requested` empty: ZQ_MONO in the user's roaming application data. The
// folder is created when missing.
int OpenSettingsFolder(const std::wstring& requested, SettingsFolder* folder, std::wstring* error);
