#pragma once
// Holds one reference to a COM object and releases it when it goes out of scope.
#include <unknwn.h>

template <class T>
struct ComRef {
    T* object = nullptr;

    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() { Reset(); }
    void Reset()
    {
        if (object != nullptr)
            object->Release();
        object = nullptr;
    }
    T** Out() { return &object; }  // for functions that hand back a new reference
    T* operator->() const { return object; }
};
