#pragma once
// Image files read through the Windows Imaging Component: the file's bytes
// once, for the decoder and the container code alike; every picture decoded
// (image_types.h names the formats), and its metadata read beside it.
#include <functional>
#include <string>
#include <vector>

#include "host/imaging/host_image.h"

// Names the cause in *error when it fails, and adds what it could not keep of
// the file or had to change to *warnings, one line each. `reserve`, when
// given, is called once the sizes of the image's pictures are known, with the
// bytes that will hold their pixels and the metadata carried with them, before
// the pixels are taken; it may wait, and 0 gives up the read.
int ReadImage(const std::wstring& path, HostImage* image, std::wstring* error, std::vector<std::wstring>* warnings,
              const std::function<int(long long bytes)>& reserve = nullptr);
