#pragma once
// What every COM object of the host's own shares: its reference count, and
// QueryInterface answering IUnknown and the interfaces the object names.
#include <windows.h>
#include <unknwn.h>

template <class Interface>
struct ComObject : Interface {
    LONG references = 1;

    virtual ~ComObject() = default;
    // Whether the object is `iid`: its interface, and each it derives from.
    virtual int Implements(REFIID iid) const = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || Implements(iid)) {
            *object = static_cast<Interface*>(this);
            this->AddRef();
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
};
