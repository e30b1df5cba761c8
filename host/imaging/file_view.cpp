/*
 * Maps a whole file read-only into memory. Open acquires the file, the mapping and the view in
 * turn, and a failure at any step goes through Close, which releases whatever was acquired in
 * reverse order and resets the fields, so it can be called repeatedly.
 */
#include "host/imaging/file_view.h"

#include <cstdint>

#include "host/platform/error_text.h"

int FileView::Open(const std::wstring& path, std::wstring* error)
{
    Close();
    file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
    LARGE_INTEGER length = {};
    if (file == INVALID_HANDLE_VALUE || !GetFileSizeEx(file, &length)) {
        *error = L"cannot be read: " + DescribeLastError();
        // Comes after the message is made, because closing handles could change the last error it
        // describes.
        Close();
        return 0;
    }
    fileSize = length.QuadPart;
    // An empty file is caught here because Windows cannot map one.
    if (fileSize == 0 || static_cast<unsigned long long>(fileSize) > SIZE_MAX) {
        *error = fileSize == 0 ? L"cannot be read: the file is empty" : L"the file is larger than the address space";
        Close();
        return 0;
    }
    mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping != nullptr)
        view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    if (view == nullptr) {
        *error = L"cannot be read: " + DescribeLastError();
        Close();
        return 0;
    }
    size = size_t(fileSize);
    return 1;
}

void FileView::Close()
{
    if (view != nullptr)
        UnmapViewOfFile(view);
    if (mapping != nullptr)
        CloseHandle(mapping);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    view = nullptr;
    mapping = nullptr;
    file = INVALID_HANDLE_VALUE;
    size = 0;
    fileSize = 0;
}
