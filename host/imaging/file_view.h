#pragma once
// A file's bytes seen through a read-only mapping, for the container code to
// read the headers and metadata of an image too large to hold: only the
// pages it reads come into memory, and the file is never copied.
#include <windows.h>

#include <string>

#include "host/containers/byte_order.h"

class FileView {
public:
    FileView() = default;
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;
    ~FileView() { Close(); }

    // 1 when the file is mapped; else *error names the cause. An empty file
    // cannot be mapped.
    int Open(const std::wstring& path, std::wstring* error);
    void Close();
    ByteSpan Bytes() const { return ByteSpan{static_cast<const uint8_t*>(view), size}; }
    long long FileSize() const { return fileSize; }

private:
    HANDLE file = INVALID_HANDLE_VALUE;
    HANDLE mapping = nullptr;
    const void* view = nullptr;
    size_t size = 0;
    long long fileSize = 0;
};
