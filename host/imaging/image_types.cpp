/*
 * One table ties file extensions to container GUIDs and kinds, and the lookups by name and by GUID
 * both walk it.
 */
#include "host/imaging/image_types.h"

#include <wincodec.h>

#include <cwchar>

namespace {

const ImageType imageTypes[] = {
    {L".bmp", &GUID_ContainerFormatBmp, ContainerBmp},    {L".png", &GUID_ContainerFormatPng, ContainerPng},
    {L".jpg", &GUID_ContainerFormatJpeg, ContainerJpeg},  {L".jpeg", &GUID_ContainerFormatJpeg, ContainerJpeg},
    {L".tif", &GUID_ContainerFormatTiff, ContainerTiff},  {L".tiff", &GUID_ContainerFormatTiff, ContainerTiff},
    {L".gif", &GUID_ContainerFormatGif, ContainerGif},
};

}  // namespace

const ImageType* TypeOf(const std::wstring& path)
{
    // Finds a dot or a separator, whichever is last, so a dot in a folder's name is no extension:
    // v1.2\scan stops at the backslash and gives null.
    const size_t dot = path.find_last_of(L".\\/");
    if (dot == std::wstring::npos || path[dot] != L'.')
        return nullptr;
    for (const ImageType& type : imageTypes)
        if (_wcsicmp(path.c_str() + dot, type.extension) == 0)
            return &type;
    return nullptr;
}

ImageContainer KindOf(const GUID& container)
{
    // JPEG and TIFF have two rows each, of the same kind, so the first match will do.
    for (const ImageType& type : imageTypes)
        if (*type.container == container)
            return type.kind;
    return ContainerUnknown;
}

int IsImageName(const std::wstring& path)
{
    return TypeOf(path) != nullptr;
}

const wchar_t* ImageExtensions()
{
    return L".bmp, .png, .jpg, .jpeg, .tif, .tiff or .gif";
}
