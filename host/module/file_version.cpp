/*
 * Reads the fixed file version out of a module's resources and formats it as text. ReadFileVersion
 * settles the full path, rules out a missing file and a folder, and only then asks for the version
 * block, so each failure gets its own message. A file without a version resource counts as success
 * with `present` left at 0.
 */
#include "host/module/file_version.h"

#include <windows.h>

#include <vector>

#include "host/platform/error_text.h"

int ReadFileVersion(const std::wstring& path, FileVersion* version, std::wstring* error)
{
    *version = FileVersion{};
    // A bare name would be looked for along the DLL search path; the file
    // meant is the one the name gives from the current folder.
    wchar_t full[MAX_PATH * 4];
    const DWORD fullLength = GetFullPathNameW(path.c_str(), MAX_PATH * 4, full, nullptr);
    if (fullLength == 0 || fullLength >= MAX_PATH * 4) {
        *error = L"cannot be read: " + DescribeLastError();
        return 0;
    }
    // Asked before the version calls so that a missing file is reported as such, and not as one
    // whose version cannot be read.
    const DWORD attributes = GetFileAttributesW(full);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        *error = L"cannot be read: " + DescribeLastError();
        return 0;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        *error = L"is a folder, not a module file";
        return 0;
    }
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(full, &ignored);
    if (size == 0) {
        const DWORD cause = GetLastError();
        // These three causes mean that the file was readable but holds no version resource; any
        // other cause is a failure.
        if (cause == ERROR_RESOURCE_DATA_NOT_FOUND || cause == ERROR_RESOURCE_TYPE_NOT_FOUND ||
            cause == ERROR_RESOURCE_NAME_NOT_FOUND)
            return 1;
        *error = L"its version cannot be read: " + DescribeResult(long(cause));
        return 0;
    }
    std::vector<BYTE> block(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfoW(full, 0, size, block.data())) {
        *error = L"its version cannot be read: " + DescribeLastError();
        return 0;
    }
    // The root block is the fixed part, the same for every language. `fixed` points into `block`,
    // so its numbers are copied out before the function returns.
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
        length < sizeof *fixed || fixed->dwSignature != VS_FFI_SIGNATURE) {
        *error = L"its version resource is damaged: it has no fixed file version";
        return 0;
    }
    version->present = 1;
    // Each 32-bit half packs two parts, the higher one first: 0x00010002 gives 1 and 2.
    version->parts[0] = HIWORD(fixed->dwFileVersionMS);
    version->parts[1] = LOWORD(fixed->dwFileVersionMS);
    version->parts[2] = HIWORD(fixed->dwFileVersionLS);
    version->parts[3] = LOWORD(fixed->dwFileVersionLS);
    return 1;
}

// A version that is not present comes out as "0.0.0", so the caller has to look at `present`
// first.
std::wstring VersionText(const FileVersion& version)
{
    std::wstring text = std::to_wstring(version.parts[0]) + L"." + std::to_wstring(version.parts[1]) + L"." +
                        std::to_wstring(version.parts[2]);
    if (version.parts[3] != 0)
        text += L"." + std::to_wstring(version.parts[3]);
    return text;
}
