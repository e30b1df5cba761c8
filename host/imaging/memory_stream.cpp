/*
 * Implements IStream over a byte vector whose size is the stream's end. The position may lie past
 * that end: a read there gives nothing, and the next write fills the gap with zeros. Write and
 * SetSize both grow through Resize, which turns allocation exceptions into failure codes, since
 * none may cross a COM call. Nothing here locks, so one thread at a time may use a stream.
 */
#include "host/imaging/memory_stream.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "host/imaging/stream_base.h"

namespace {

struct MemoryStream : StreamBase {
    std::vector<unsigned char> bytes;  // its size is the stream's size
    ULONGLONG position = 0;

    // Room for `size` bytes: twice the capacity, so that growing is linear
    // overall, but never more than a vector holds (doubling past that throws
    // length_error), and just `size` when twice is more than memory holds.
    void Reserve(size_t size)
    {
        const size_t most = bytes.max_size();
        // With a capacity of 1000, growing to 1200 reserves 2000, while growing to 5000 reserves
        // just 5000.
        const size_t doubled = bytes.capacity() > most / 2 ? most : 2 * bytes.capacity();
        try {
            bytes.reserve(std::max(size, doubled));
        } catch (const std::bad_alloc&) {
            // If this fails too, the exception goes on to Resize, which catches it.
            bytes.reserve(size);
        }
    }

    // Zeros up to `size`; a stream that cannot grow fails the call, and no
    // exception leaves it.
    HRESULT Resize(ULONGLONG size)
    {
        // Checked before the casts to size_t below, which could otherwise cut a large size short
        // in a 32-bit build.
        if (size > ULONGLONG(bytes.max_size()) || size > ULONGLONG(UINT_MAX))
            return STG_E_MEDIUMFULL;
        try {
            if (size > bytes.capacity())
                Reserve(size_t(size));
            // Bytes cut off by shrinking come back as zeros when the stream grows again.
            bytes.resize(size_t(size), 0);
        } catch (const std::exception&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Read(void* to, ULONG count, ULONG* read) override
    {
        // The comparison keeps the unsigned subtraction from wrapping when the position is past
        // the end.
        const ULONGLONG left = position < bytes.size() ? bytes.size() - position : 0;
        const ULONG done = ULONG(std::min<ULONGLONG>(count, left));
        if (done > 0)
            memcpy(to, bytes.data() + position, done);
        position += done;
        if (read != nullptr)
            *read = done;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Write(const void* from, ULONG count, ULONG* written) override
    {
        if (written != nullptr)
            *written = 0;
        // With 10 bytes held and the position at 16, writing 4 grows the stream to 20 and leaves
        // bytes 10 to 15 zero. A failed growth moves nothing.
        if (position + count > bytes.size()) {
            const HRESULT result = Resize(position + count);
            if (FAILED(result))
                return result;
        }
        if (count > 0)
            memcpy(bytes.data() + position, from, count);
        position += count;
        if (written != nullptr)
            *written = count;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* at) override
    {
        const LONGLONG base = origin == STREAM_SEEK_SET   ? 0
                              : origin == STREAM_SEEK_CUR ? LONGLONG(position)
                              : origin == STREAM_SEEK_END ? LONGLONG(bytes.size())
                                                          : -1;
        if (base < 0)
            return STG_E_INVALIDFUNCTION;
        // From position 10 a move of -10 reaches 0, and -11 fails with the position unchanged.
        if (move.QuadPart < -base)
            return STG_E_INVALIDFUNCTION;
        position = ULONGLONG(base + move.QuadPart);
        if (at != nullptr)
            at->QuadPart = position;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override { return Resize(size.QuadPart); }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* status, DWORD) override
    {
        *status = STATSTG{};
        // The name stays null from the clearing above, so the caller has none to free.
        status->type = STGTY_STREAM;
        status->cbSize.QuadPart = bytes.size();
        return S_OK;
    }
};

}  // namespace

int MakeMemoryStream(IStream** stream)
{
    *stream = new (std::nothrow) MemoryStream();
    return *stream != nullptr;
}
