/*
 * Wraps a file's stream so that an encoder's writes can be watched, cut short or stopped. Calls
 * pass on to the file, while the wrapper follows the write position and keeps the first failure,
 * which OutputStreamError hands out afterwards. The global outputFault sets the test limits that
 * Write and SetSize compare with that position. ParseOutputFault builds such a fault from the
 * option's text.
 */
#include "host/output_stream.h"

#include <windows.h>

#include <climits>
#include <cwchar>
#include <cwctype>
#include <new>

#include "host/stop_request.h"

// The limits are off at -1 and not at 0, since a limit of 0 is a real one that lets no byte
// through.
OutputFault outputFault = {0, -1, -1};

namespace {

struct OutputStream : IStream {
    // The creator holds this first reference, so MakeOutputStream needs no AddRef.
    LONG references = 1;
    IStream* file;
    ULONGLONG position = 0;
    HRESULT firstError = S_OK;

    // Takes a reference of its own on the file; the caller keeps and releases the one it has.
    explicit OutputStream(IStream* stream) : file(stream) { file->AddRef(); }
    virtual ~OutputStream() { file->Release(); }

    // Passes the result through unchanged and remembers only the first failure, so that later
    // errors that follow from it do not hide the cause.
    HRESULT Keep(HRESULT result)
    {
        if (FAILED(result) && SUCCEEDED(firstError))
            firstError = result;
        return result;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream) {
            *object = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&references)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = InterlockedDecrement(&references);
        if (left == 0)
            delete this;
        // Returns the local count, because the object may just have been deleted.
        return ULONG(left);
    }

    HRESULT STDMETHODCALLTYPE Read(void* bytes, ULONG count, ULONG* read) override
    {
        // Counted locally, as the caller may pass null for read while position still has to move.
        ULONG done = 0;
        const HRESULT result = file->Read(bytes, count, &done);
        position += done;
        if (read != nullptr)
            *read = done;
        return result;
    }
    // A file on a full disk takes what fits and reports success; what it
    // did not take counts as the failure it is. Some encoders would
    // otherwise finish a truncated file and call it done. A stop of the run
    // fails the write, so that the temporary file goes at once.
    HRESULT STDMETHODCALLTYPE Write(const void* bytes, ULONG count, ULONG* written) override
    {
        const long long stopAfter = outputFault.stopAfter;
        // With stop:100, a write of 8 bytes at position 96 would reach 104 and asks for the stop;
        // one that ends exactly at 100 goes through.
        if (stopAfter >= 0 && position + count > ULONGLONG(stopAfter))
            RequestStop();
        if (StopRequested()) {
            if (written != nullptr)
                *written = 0;
            return Keep(E_ABORT);
        }
        ULONG allowed = count;
        const long long limit = outputFault.diskFullAfter;
        // With disk-full:100, a write of 8 bytes at position 96 is cut to 4. At or past the limit
        // nothing is allowed and the file is not called.
        if (limit >= 0 && position + count > ULONGLONG(limit))
            allowed = position < ULONGLONG(limit) ? ULONG(ULONGLONG(limit) - position) : 0;
        ULONG done = 0;
        HRESULT result = allowed > 0 ? file->Write(bytes, allowed, &done) : S_OK;
        position += done;
        // Covers both a short write by the file itself and the cut made above.
        if (SUCCEEDED(result) && done < count)
            result = STG_E_MEDIUMFULL;
        if (written != nullptr)
            *written = done;
        return Keep(result);
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* at) override
    {
        ULARGE_INTEGER now = {};
        const HRESULT result = file->Seek(move, origin, &now);
        // A failed seek leaves the tracked position alone; the limits in Write depend on it.
        if (SUCCEEDED(result))
            position = now.QuadPart;
        if (at != nullptr)
            *at = now;
        return result;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override
    {
        const long long limit = outputFault.diskFullAfter;
        // Growing the file by size alone would otherwise get round the limit that Write keeps.
        if (limit >= 0 && size.QuadPart > ULONGLONG(limit))
            return Keep(STG_E_MEDIUMFULL);
        return Keep(file->SetSize(size));
    }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override
    {
        // Not passed to Keep, so an encoder that merely tries this call leaves no error behind.
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override { return Keep(file->Commit(flags)); }
    HRESULT STDMETHODCALLTYPE Revert() override { return file->Revert(); }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) override
    {
        return file->LockRegion(offset, count, type);
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) override
    {
        return file->UnlockRegion(offset, count, type);
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* status, DWORD flags) override { return file->Stat(status, flags); }
    HRESULT STDMETHODCALLTYPE Clone(IStream** copy) override
    {
        *copy = nullptr;
        return E_NOTIMPL;
    }
};

}  // namespace

int ParseOutputFault(const std::wstring& text, OutputFault* fault)
{
    if (text == L"read-only-folder") {
        *fault = OutputFault{1, -1, -1};
        return 1;
    }
    const int diskFull = text.compare(0, 10, L"disk-full:") == 0;
    // Index of the first digit, 10 or 5 after the known prefixes; 0 means neither matched.
    const size_t start = diskFull ? 10 : text.compare(0, 5, L"stop:") == 0 ? 5 : 0;
    // With nothing after the colon this reads the terminator, which is no digit. Signs and blanks
    // are refused here as well.
    if (start == 0 || !iswdigit(text[start]))
        return 0;
    wchar_t* end = nullptr;
    const long long bytes = wcstoll(text.c_str() + start, &end, 10);
    if (*end != L'\0' || bytes == LLONG_MAX)
        return 0;
    *fault = diskFull ? OutputFault{0, bytes, -1} : OutputFault{0, -1, bytes};
    return 1;
}

int MakeOutputStream(IStream* file, IStream** stream)
{
    *stream = new (std::nothrow) OutputStream(file);
    return *stream != nullptr;
}

// The cast is unchecked: pass only a stream made by MakeOutputStream, and ask before its last
// reference is released.
HRESULT OutputStreamError(IStream* stream)
{
    return static_cast<OutputStream*>(stream)->firstError;
}
