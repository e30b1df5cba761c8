/*
 * Wraps the system's HGLOBAL-backed memory stream so that bytes never written read as zeros.
 * MemoryStream overrides the two calls that can lengthen the stream, Write and SetSize, and both
 * go through FillGap, which works from the inner stream's current position. MakeMemoryStream
 * builds the pair and hands the caller one reference.
 */
#include "host/memory_stream.h"

#include <new>
#include <vector>

#include "host/forwarding_stream.h"

namespace {

struct MemoryStream : ForwardingStream {
    explicit MemoryStream(IStream* stream) : ForwardingStream(stream) {}

    // Zeros from the end of what is there to the write's position, first.
    HRESULT FillGap()
    {
        LARGE_INTEGER none = {};
        ULARGE_INTEGER position = {};
        STATSTG status = {};
        HRESULT result = inner->Seek(none, STREAM_SEEK_CUR, &position);
        if (SUCCEEDED(result))
            result = inner->Stat(&status, STATFLAG_NONAME);
        if (FAILED(result) || position.QuadPart <= status.cbSize.QuadPart)
            return result;
        // With 100 bytes held and the position at 130, the gap is 30: zeros go to bytes 100 to
        // 129, and writing them leaves the position at 130 again, where the caller's bytes belong.
        const ULONGLONG gap = position.QuadPart - status.cbSize.QuadPart;
        // One Write takes a 32-bit count, so a longer gap cannot be filled by the single call
        // below.
        if (gap > ULONG(-1))
            return E_OUTOFMEMORY;
        try {
            const std::vector<unsigned char> zeros(size_t(gap), 0);
            LARGE_INTEGER end;
            end.QuadPart = LONGLONG(status.cbSize.QuadPart);
            ULONG done = 0;
            result = inner->Seek(end, STREAM_SEEK_SET, nullptr);
            if (SUCCEEDED(result))
                result = inner->Write(zeros.data(), ULONG(gap), &done);
            // A short write can come with a success code; it is turned into a failure here, or the
            // caller's bytes would land at the wrong offset.
            return SUCCEEDED(result) && done != gap ? STG_E_MEDIUMFULL : result;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }

    HRESULT STDMETHODCALLTYPE Write(const void* bytes, ULONG count, ULONG* written) override
    {
        const HRESULT result = FillGap();
        if (FAILED(result)) {
            if (written != nullptr)
                *written = 0;
            return result;
        }
        return inner->Write(bytes, count, written);
    }
    // A stream made longer holds zeros in what it gained.
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override
    {
        LARGE_INTEGER none = {};
        ULARGE_INTEGER position = {};
        LARGE_INTEGER target;
        target.QuadPart = LONGLONG(size.QuadPart);
        HRESULT result = inner->Seek(none, STREAM_SEEK_CUR, &position);
        if (SUCCEEDED(result))
            result = inner->Seek(target, STREAM_SEEK_SET, nullptr);
        // FillGap measures from the position, hence the seek to the new size first. When the
        // stream shrinks, that position is not past the end and nothing is written.
        if (SUCCEEDED(result))
            result = FillGap();
        if (SUCCEEDED(result))
            result = inner->SetSize(size);
        LARGE_INTEGER back;
        back.QuadPart = LONGLONG(position.QuadPart);
        inner->Seek(back, STREAM_SEEK_SET, nullptr);
        return result;
    }
};

}  // namespace

int MakeMemoryStream(IStream** stream)
{
    *stream = nullptr;
    IStream* memory = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &memory)))
        return 0;
    *stream = new (std::nothrow) MemoryStream(memory);
    // Runs on both paths: when the wrapper could not be allocated, this drops the last reference
    // and frees the memory.
    memory->Release();
    return *stream != nullptr;
}
