/*
 * Wraps the Windows calls for paths, folders and scratch files. Most functions answer a failure
 * with a plain fallback, such as 0 or the unchanged path; MakeFolder also explains it in words
 * through DescribeResult.
 */
#include "host/platform/file_system.h"

#include <windows.h>
#include <shlobj.h>

#include "host/platform/error_text.h"

int IsFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring FullPath(const std::wstring& path)
{
    wchar_t full[MAX_PATH * 4];
    const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH * 4, full, nullptr);
    // When the buffer is too small the call returns the size it needs, so a length at or above the
    // buffer's means that no name was written.
    return length == 0 || length >= MAX_PATH * 4 ? path : std::wstring(full, length);
}

std::wstring FolderOf(const std::wstring& path)
{
    wchar_t full[MAX_PATH * 4];
    wchar_t* name = nullptr;
    const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH * 4, full, &name);
    if (length == 0 || length >= MAX_PATH * 4)
        return L".";
    if (name != nullptr)
        *name = L'\0';
    return full;
}

int MakeFolder(const std::wstring& folder, std::wstring* error)
{
    if (IsFolder(folder))
        return 1;
    // This call wants a full path, hence FullPath.
    const int result = SHCreateDirectoryExW(nullptr, FullPath(folder).c_str(), nullptr);
    // Looking again accepts a folder that someone else created in the meantime.
    if (result != ERROR_SUCCESS && !IsFolder(folder)) {
        *error = L"the folder cannot be created: " +
                 (result == ERROR_ALREADY_EXISTS || result == ERROR_FILE_EXISTS
                      ? std::wstring(L"a file has that name")
                      : DescribeResult(result));
        return 0;
    }
    return 1;
}

int IsSameFile(const std::wstring& first, const std::wstring& second)
{
    BY_HANDLE_FILE_INFORMATION information[2];
    const std::wstring* names[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        // Access 0 asks only for the file's details, and the backup flag lets folders open too. A
        // file that does not exist yet, such as a new output, ends in 0.
        const HANDLE file = CreateFileW(names[i]->c_str(), 0,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return 0;
        const BOOL known = GetFileInformationByHandle(file, &information[i]);
        CloseHandle(file);
        if (!known)
            return 0;
    }
    return information[0].dwVolumeSerialNumber == information[1].dwVolumeSerialNumber &&
           information[0].nFileIndexHigh == information[1].nFileIndexHigh &&
           information[0].nFileIndexLow == information[1].nFileIndexLow;
}

HANDLE CreateScratchFile(const std::wstring& folder, const wchar_t* prefix)
{
    // Only this open makes the name: a file left by another run is never taken over.
    wchar_t name[MAX_PATH * 4];
    // Mixing time, thread and process spreads the starting numbers, so parallel callers seldom try
    // the same names.
    const UINT start = (GetTickCount() ^ (GetCurrentThreadId() << 4) ^ GetCurrentProcessId()) & 0xFFFF;
    for (UINT attempt = 0; attempt < 0xFFFF; ++attempt) {
        // A number other than 0 makes this call only build the name, without creating a file. The
        // remainder plus 1 stays within 1 to 0xFFFF and wraps from 0xFFFF to 1.
        if (!GetTempFileNameW(folder.c_str(), prefix, (start + attempt) % 0xFFFF + 1, name))
            return INVALID_HANDLE_VALUE;
        const HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        // Only a taken name is worth another try; other errors go back at once with the last error
        // intact.
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    return INVALID_HANDLE_VALUE;
}
