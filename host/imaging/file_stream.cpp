/*
 * Presents a Win32 file handle as an IStream whose reads, writes and seeks act directly on the
 * file and share its one file pointer. The stream owns the handle from MakeFileStream on and
 * closes it when destroyed. Failed calls come back as HRESULTs made from the thread's last error.
 */
#include "host/imaging/file_stream.h"

#include <new>

#include "host/imaging/stream_base.h"

namespace {

// Must be called straight after the failing call, before another API call can replace the error
// code.
HRESULT LastError()
{
    return HRESULT_FROM_WIN32(GetLastError());
}

struct FileStream : StreamBase {
    HANDLE file;

    explicit FileStream(HANDLE owned) : file(owned) {}
    ~FileStream() override { CloseHandle(file); }

    // At the end of the file ReadFile succeeds with fewer bytes or none, so the result is S_OK and
    // the caller has to compare the count.
    HRESULT STDMETHODCALLTYPE Read(void* bytes, ULONG count, ULONG* read) override
    {
        DWORD done = 0;
        const BOOL result = ReadFile(file, bytes, count, &done, nullptr);
        if (read != nullptr)
            *read = done;
        return result ? S_OK : LastError();
    }
    HRESULT STDMETHODCALLTYPE Write(const void* bytes, ULONG count, ULONG* written) override
    {
        DWORD done = 0;
        const BOOL result = WriteFile(file, bytes, count, &done, nullptr);
        if (written != nullptr)
            *written = done;
        return result ? S_OK : LastError();
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* at) override
    {
        LARGE_INTEGER now = {};
        if (origin > STREAM_SEEK_END)
            return STG_E_INVALIDFUNCTION;
        // The stream's origins are the file's: FILE_BEGIN, FILE_CURRENT, FILE_END.
        if (!SetFilePointerEx(file, move, &now, origin))
            return LastError();
        if (at != nullptr)
            at->QuadPart = ULONGLONG(now.QuadPart);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override
    {
        LARGE_INTEGER now = {}, zero = {}, end;
        end.QuadPart = LONGLONG(size.QuadPart);
        // SetEndOfFile cuts or extends at the file pointer, so the pointer is noted, moved to the
        // new end and then put back; a stream's SetSize must not move its position.
        if (!SetFilePointerEx(file, zero, &now, FILE_CURRENT) || !SetFilePointerEx(file, end, nullptr, FILE_BEGIN) ||
            !SetEndOfFile(file) || !SetFilePointerEx(file, now, nullptr, FILE_BEGIN))
            return LastError();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* status, DWORD) override
    {
        LARGE_INTEGER size = {};
        if (!GetFileSizeEx(file, &size))
            return LastError();
        *status = STATSTG{};
        status->type = STGTY_STREAM;
        status->cbSize.QuadPart = ULONGLONG(size.QuadPart);
        return S_OK;
    }
};

}  // namespace

int MakeFileStream(HANDLE file, IStream** stream)
{
    *stream = new (std::nothrow) FileStream(file);
    // No object exists to own the handle, so it is closed here; callers must not close it in
    // either case.
    if (*stream == nullptr)
        CloseHandle(file);
    return *stream != nullptr;
}
