#pragma once
// The image formats that monohost reads and writes, by the extension of a
// file's name, which names the container an output is written in.
#include <windows.h>

#include <string>

#include "host/containers/image_metadata.h"

struct ImageType {
    const wchar_t* extension;
    const GUID* container;
    ImageContainer kind;
};

// The type that the name's extension names, or null.
const ImageType* TypeOf(const std::wstring& path);
ImageContainer KindOf(const GUID& container);
int IsImageName(const std::wstring& path);  // an extension that WriteImage knows
const wchar_t* ImageExtensions();           // the list of them, for messages
