#pragma once
// The version of a program or module file, read from its version resource
// without loading the file, so none of its code runs.
#include <string>

struct FileVersion {
    int present;         // 0: the file has no version resource
    unsigned parts[4];   // its fixed file version: major, minor, patch, build
};

// 1 when the file's resources could be read, with or without a version
// resource among them; 0 and the cause when the file is missing or unreadable.
int ReadFileVersion(const std::wstring& path, FileVersion* version, std::wstring* error);
// "1.0.0", with the build number only when it is not 0: "1.0.0.7".
std::wstring VersionText(const FileVersion& version);
