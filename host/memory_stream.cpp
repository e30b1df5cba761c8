#include "host/memory_stream.h"

#include <windows.h>

#include <new>
#include <vector>

namespace {

struct MemoryStream : IStream {
    LONG references = 1;
    IStream* memory;

    explicit MemoryStream(IStream* stream) : memory(stream) {}
    virtual ~MemoryStream() { memory->Release(); }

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
        return ULONG(left);
    }

    // Zeros from the end of what is there to the write's position, first.
    HRESULT FillGap()
    {
        LARGE_INTEGER none = {};
        ULARGE_INTEGER position = {};
        STATSTG status = {};
        HRESULT result = memory->Seek(none, STREAM_SEEK_CUR, &position);
        if (SUCCEEDED(result))
            result = memory->Stat(&status, STATFLAG_NONAME);
        if (FAILED(result) || position.QuadPart <= status.cbSize.QuadPart)
            return result;
        const ULONGLONG gap = position.QuadPart - status.cbSize.QuadPart;
        if (gap > ULONG(-1))
            return E_OUTOFMEMORY;
        try {
            const std::vector<unsigned char> zeros(size_t(gap), 0);
            LARGE_INTEGER end;
            end.QuadPart = LONGLONG(status.cbSize.QuadPart);
            ULONG done = 0;
            result = memory->Seek(end, STREAM_SEEK_SET, nullptr);
            if (SUCCEEDED(result))
                result = memory->Write(zeros.data(), ULONG(gap), &done);
            return SUCCEEDED(result) && done != gap ? STG_E_MEDIUMFULL : result;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }

    HRESULT STDMETHODCALLTYPE Read(void* bytes, ULONG count, ULONG* read) override
    {
        return memory->Read(bytes, count, read);
    }
    HRESULT STDMETHODCALLTYPE Write(const void* bytes, ULONG count, ULONG* written) override
    {
        const HRESULT result = FillGap();
        if (FAILED(result)) {
            if (written != nullptr)
                *written = 0;
            return result;
        }
        return memory->Write(bytes, count, written);
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* at) override
    {
        return memory->Seek(move, origin, at);
    }
    // A stream made longer holds zeros in what it gained.
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override
    {
        LARGE_INTEGER none = {};
        ULARGE_INTEGER position = {};
        LARGE_INTEGER target;
        target.QuadPart = LONGLONG(size.QuadPart);
        HRESULT result = memory->Seek(none, STREAM_SEEK_CUR, &position);
        if (SUCCEEDED(result))
            result = memory->Seek(target, STREAM_SEEK_SET, nullptr);
        if (SUCCEEDED(result))
            result = FillGap();
        if (SUCCEEDED(result))
            result = memory->SetSize(size);
        LARGE_INTEGER back;
        back.QuadPart = LONGLONG(position.QuadPart);
        memory->Seek(back, STREAM_SEEK_SET, nullptr);
        return result;
    }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream* to, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                                     ULARGE_INTEGER* written) override
    {
        return memory->CopyTo(to, count, read, written);
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override { return memory->Commit(flags); }
    HRESULT STDMETHODCALLTYPE Revert() override { return memory->Revert(); }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) override
    {
        return memory->LockRegion(offset, count, type);
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) override
    {
        return memory->UnlockRegion(offset, count, type);
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* status, DWORD flags) override { return memory->Stat(status, flags); }
    HRESULT STDMETHODCALLTYPE Clone(IStream** copy) override
    {
        *copy = nullptr;
        return E_NOTIMPL;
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
    if (*stream == nullptr) {
        memory->Release();
        return 0;
    }
    return 1;
}
