#include "tests/support/tally.h"

#include <map>

namespace {

enum class Kind { GlobalBlock, DeviceContext, GdiObject };

std::map<const void*, Kind> live;
int strayReleases;
int created;
int strandedSelections;
bool failDibSections;
// For each DC the module selected into: the pen, brush and bitmap it held
// before the module's first selection of that kind.
std::map<HDC, std::map<DWORD, HGDIOBJ>> originalSelections;

template <typename Handle>
Handle Take(Handle handle, Kind kind)
{
    if (handle != nullptr) {
        live[handle] = kind;
        ++created;
    }
    return handle;
}

void Give(const void* handle, Kind kind)
{
    const auto found = live.find(handle);
    if (found == live.end() || found->second != kind)
        ++strayReleases;
    else
        live.erase(found);
}

// Called as a DC is given back: what the module selected into it must have been
// selected out by then, or its DeleteObject did not free it (Windows refuses a
// selected object, Wine frees it only when it is selected out).
void CheckSelectedOut(HDC dc)
{
    const auto found = originalSelections.find(dc);
    if (found == originalSelections.end())
        return;
    for (const auto& [type, original] : found->second)
        strandedSelections += GetCurrentObject(dc, UINT(type)) != original;
    originalSelections.erase(found);
}

int Count(Kind kind)
{
    int n = 0;
    for (const auto& entry : live)
        n += entry.second == kind;
    return n;
}

}  // namespace

TallyCounts TallyNow()
{
    return {Count(Kind::GlobalBlock), Count(Kind::DeviceContext), Count(Kind::GdiObject),
            strayReleases, created, strandedSelections};
}

void TallyReset()
{
    live.clear();
    strayReleases = 0;
    created = 0;
    strandedSelections = 0;
    originalSelections.clear();
    failDibSections = false;
}

void TallyFailDibSections(bool fail) { failDibSections = fail; }

HGLOBAL WINAPI TallyGlobalAlloc(UINT flags, SIZE_T bytes)
{
    return Take(GlobalAlloc(flags, bytes), Kind::GlobalBlock);
}

HGLOBAL WINAPI TallyGlobalFree(HGLOBAL block)
{
    const HGLOBAL result = GlobalFree(block);
    if (result == nullptr)
        Give(block, Kind::GlobalBlock);
    return result;
}

HDC WINAPI TallyGetDC(HWND window) { return Take(GetDC(window), Kind::DeviceContext); }

int WINAPI TallyReleaseDC(HWND window, HDC dc)
{
    CheckSelectedOut(dc);
    const int result = ReleaseDC(window, dc);
    if (result == 1)
        Give(dc, Kind::DeviceContext);
    return result;
}

HDC WINAPI TallyCreateCompatibleDC(HDC dc) { return Take(CreateCompatibleDC(dc), Kind::DeviceContext); }

BOOL WINAPI TallyDeleteDC(HDC dc)
{
    CheckSelectedOut(dc);
    const BOOL result = DeleteDC(dc);
    if (result)
        Give(dc, Kind::DeviceContext);
    return result;
}

HDC WINAPI TallyBeginPaint(HWND window, LPPAINTSTRUCT paint)
{
    return Take(BeginPaint(window, paint), Kind::DeviceContext);
}

BOOL WINAPI TallyEndPaint(HWND window, const PAINTSTRUCT* paint)
{
    const HDC dc = paint->hdc;
    CheckSelectedOut(dc);
    const BOOL result = EndPaint(window, paint);
    Give(dc, Kind::DeviceContext);
    return result;
}

HBITMAP WINAPI TallyCreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                     HANDLE section, DWORD offset)
{
    if (failDibSections) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return Take(CreateDIBSection(dc, info, usage, bits, section, offset), Kind::GdiObject);
}

HPEN WINAPI TallyCreatePen(int style, int width, COLORREF colour)
{
    return Take(CreatePen(style, width, colour), Kind::GdiObject);
}

HBRUSH WINAPI TallyCreateSolidBrush(COLORREF colour)
{
    return Take(CreateSolidBrush(colour), Kind::GdiObject);
}

// Freed only when the handle is really gone: Wine's DeleteObject accepts an
// object still selected into a DC and frees it only once it is selected out.
BOOL WINAPI TallyDeleteObject(HGDIOBJ object)
{
    const BOOL result = DeleteObject(object);
    if (result && GetObjectType(object) == 0)
        Give(object, Kind::GdiObject);
    return result;
}

HGDIOBJ WINAPI TallySelectObject(HDC dc, HGDIOBJ object)
{
    const DWORD type = GetObjectType(object);
    const HGDIOBJ previous = SelectObject(dc, object);
    if (previous != nullptr && (type == OBJ_PEN || type == OBJ_BRUSH || type == OBJ_BITMAP))
        originalSelections[dc].emplace(type, previous);  // the first selection of a kind keeps it
    return previous;
}
