/*
 * Starts and stops COM on the calling thread and creates its WIC factories; StartImaging has to
 * succeed on a thread before MakeImagingFactory is of use there.
 */
#include "host/imaging/imaging.h"

#include "host/imaging/com_ref.h"

HRESULT MakeImagingFactory(IWICImagingFactory** factory)
{
    return CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                            reinterpret_cast<void**>(factory));
}

std::wstring WidenNote(const std::string& note)
{
    // Widens byte by byte without decoding, so only ASCII comes through unchanged.
    return std::wstring(note.begin(), note.end());
}

int StartImaging()
{
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 0;
    ComRef<IWICImagingFactory> factory;
    return SUCCEEDED(MakeImagingFactory(factory.Out()));
}

void StopImaging()
{
    CoUninitialize();
}
