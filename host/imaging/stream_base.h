#pragma once
// The host's own streams: StreamBase is what they share, and
// ForwardingStream hands every call to another stream, for those that change
// only what some calls do.
#include <windows.h>
#include <objidl.h>

#include "host/imaging/com_object.h"

struct StreamBase : ComObject<IStream> {
    int Implements(REFIID iid) const override { return iid == IID_ISequentialStream || iid == IID_IStream; }
    // What none of the host's own streams does: a commit has nothing to
    // write through, and there is no copying, locking or cloning.
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override
    {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override
    {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE Clone(IStream** copy) override
    {
        *copy = nullptr;
        return E_NOTIMPL;
    }
};

struct ForwardingStream : StreamBase {
    IStream* inner;

    // Takes a reference of its own to `stream`.
    explicit ForwardingStream(IStream* stream) : inner(stream) { inner->AddRef(); }
    ~ForwardingStream() override { inner->Release(); }

    HRESULT STDMETHODCALLTYPE Read(void* bytes, ULONG count, ULONG* read) override
    {
        return inner->Read(bytes, count, read);
    }
    HRESULT STDMETHODCALLTYPE Write(const void* bytes, ULONG count, ULONG* written) override
    {
        return inner->Write(bytes, count, written);
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* at) override
    {
        return inner->Seek(move, origin, at);
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override { return inner->SetSize(size); }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override { return inner->Commit(flags); }
    HRESULT STDMETHODCALLTYPE Revert() override { return inner->Revert(); }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) override
    {
        return inner->LockRegion(offset, count, type);
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) override
    {
        return inner->UnlockRegion(offset, count, type);
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* status, DWORD flags) override { return inner->Stat(status, flags); }
    HRESULT STDMETHODCALLTYPE Clone(IStream** copy) override
    {
        *copy = nullptr;
        return E_NOTIMPL;
    }
};
