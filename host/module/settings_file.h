#pragma once
// The module's settings file, zq_mono.dat in the settings folder: three
// little-endian 32-bit integers, mode, hue and saturation, nothing else.
#include <string>

struct HostSettings {
    int mode;
    int hue;
    int saturation;
};

const HostSettings defaultSettings = {0, 0, 100};  // what the module uses without a file

std::wstring SettingsFilePath(const std::wstring& folder);
// `folder` ends with a separator. Reading gives 0 when there is no file to
// read; a file shorter than 12 bytes gives its leading fields and zeros behind
// them, as the module reads it, and *bytesHeld (when given) says how many it held.
int ReadSettingsFile(const std::wstring& folder, HostSettings* settings, int* bytesHeld = nullptr);
int WriteSettingsFile(const std::wstring& folder, const HostSettings& settings, std::wstring* error);
const wchar_t* ModeName(int mode);  // the option's word for it, or null
int ModeFromName(const std::wstring& name, int* mode);
