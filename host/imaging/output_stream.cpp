/*
 * Wraps an output file's stream, passing calls on while it follows the position and keeps the
 * first failure. Write and SetSize apply the test faults before the file is touched, so a made
 * fault takes the same way out as a real one. ParseOutputFault reads such a fault from text,
 * MakeOutputStream puts it into a stream, and OutputStreamError asks that stream for its first
 * failure once the encoder is through.
 */
#include "host/imaging/output_stream.h"

#include <windows.h>

#include <climits>
#include <cwchar>
#include <cwctype>
#include <new>

#include "host/imaging/stream_base.h"
#include "host/platform/stop_request.h"

namespace {

struct OutputStream : ForwardingStream {
    OutputFault fault;
    // Follows the inner stream's place for the fault limits. It starts at 0, so the file has to be
    // handed over at its beginning.
    ULONGLONG position = 0;
    HRESULT firstError = S_OK;

    OutputStream(IStream* stream, const OutputFault& madeFault) : ForwardingStream(stream), fault(madeFault) {}

    // Returns the result unchanged, so that it can wrap a return; later failures do not replace
    // the first.
    HRESULT Keep(HRESULT result)
    {
        if (FAILED(result) && SUCCEEDED(firstError))
            firstError = result;
        return result;
    }

    HRESULT STDMETHODCALLTYPE Read(void* bytes, ULONG count, ULONG* read) override
    {
        ULONG done = 0;
        // Counted into a local, as the caller's `read` may be null while the position needs the
        // number.
        const HRESULT result = inner->Read(bytes, count, &done);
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
        const long long stopAfter = fault.stopAfter;
        // With stop:1000 and the position at 900, a write of 200 requests the stop, and the check
        // below then refuses it before any byte goes out.
        if (stopAfter >= 0 && position + count > ULONGLONG(stopAfter))
            RequestStop();
        if (StopRequested()) {
            if (written != nullptr)
                *written = 0;
            return Keep(E_ABORT);
        }
        ULONG allowed = count;
        const long long limit = fault.diskFullAfter;
        // With disk-full:1000 and the position at 900, a write of 200 is cut to 100. Past the
        // limit nothing is allowed, and the subtraction, which would wrap, is not made.
        if (limit >= 0 && position + count > ULONGLONG(limit))
            allowed = position < ULONGLONG(limit) ? ULONG(ULONGLONG(limit) - position) : 0;
        ULONG done = 0;
        HRESULT result = allowed > 0 ? inner->Write(bytes, allowed, &done) : S_OK;
        position += done;
        // Also catches a write allowed no bytes, which skipped the file with S_OK.
        if (SUCCEEDED(result) && done < count)
            result = STG_E_MEDIUMFULL;
        if (written != nullptr)
            *written = done;
        return Keep(result);
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* at) override
    {
        ULARGE_INTEGER now = {};
        const HRESULT result = inner->Seek(move, origin, &now);
        // A failed seek leaves the position as it was, and is not kept as a failure of the writes.
        if (SUCCEEDED(result))
            position = now.QuadPart;
        if (at != nullptr)
            *at = now;
        return result;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override
    {
        const long long limit = fault.diskFullAfter;
        if (limit >= 0 && size.QuadPart > ULONGLONG(limit))
            return Keep(STG_E_MEDIUMFULL);
        return Keep(inner->SetSize(size));
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override { return Keep(inner->Commit(flags)); }
};

}  // namespace

int ParseOutputFault(const std::wstring& text, OutputFault* fault)
{
    if (text == L"read-only-folder") {
        *fault = OutputFault{1, -1, -1};
        return 1;
    }
    const int diskFull = text.compare(0, 10, L"disk-full:") == 0;
    const size_t start = diskFull ? 10 : text.compare(0, 5, L"stop:") == 0 ? 5 : 0;
    // Zero means neither prefix matched. The digit test turns away signs and spaces, which wcstoll
    // would accept, and an empty number.
    if (start == 0 || !iswdigit(text[start]))
        return 0;
    wchar_t* end = nullptr;
    const long long bytes = wcstoll(text.c_str() + start, &end, 10);
    // wcstoll gives LLONG_MAX for a number too large, so that value is refused, as is anything
    // after the digits.
    if (*end != L'\0' || bytes == LLONG_MAX)
        return 0;
    *fault = diskFull ? OutputFault{0, bytes, -1} : OutputFault{0, -1, bytes};
    return 1;
}

int MakeOutputStream(IStream* file, const OutputFault& fault, IStream** stream)
{
    *stream = new (std::nothrow) OutputStream(file, fault);
    return *stream != nullptr;
}

HRESULT OutputStreamError(IStream* stream)
{
    // The cast is unchecked: `stream` has to be one that MakeOutputStream made.
    return static_cast<OutputStream*>(stream)->firstError;
}
