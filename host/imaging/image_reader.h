#pragma once
// Image files read through the Windows Imaging Component: the file's bytes
// once, for the decoder and the container code alike; every picture decoded
// (image_types.h names the formats), and its metadata read beside it. An
// image too large to hold (stream_limits.h) is read no further than its
// headers and metadata, through a mapping of the file.
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "host/containers/image_metadata.h"
#include "host/imaging/host_image.h"
#include "host/imaging/stream_limits.h"

// How a read decides between holding an image whole and streaming it. The
// defaults hold every image, as a caller that needs its pixels wants.
struct ReadSettings {
    long long heldBytes = LLONG_MAX;  // an image whose pixels pass this, at four bytes each, is streamed
    StreamSizes sizes;
    AddressSpace space = {0, 0};  // what the run has for it
    ImageContainer output = ContainerUnknown;  // the format it is written in, whose encoder holds a copy
};

// Names the cause in *error when it fails, and adds what it could not keep of
// the file or had to change to *warnings, one line each. `reserve`, when
// given, is called once the sizes of the image's pictures are known, with the
// bytes that will hold their pixels and the metadata carried with them (or
// the most a streamed image holds, and its metadata), before the pixels are
// taken; it may wait, and 0 gives up the read. `sized`, when given, is told
// the pixel bytes (four a pixel, all pictures) of an image to be held whole
// that its headers name, as soon as they are read and before its decoder is
// made; a file whose headers the container code cannot read tells nothing. A streamed image is
// read no further than its metadata and its pictures' sizes: an ImageSource
// decodes it where it is filtered.
int ReadImage(const std::wstring& path, HostImage* image, std::wstring* error, std::vector<std::wstring>* warnings,
              const std::function<int(long long bytes)>& reserve = nullptr,
              const ReadSettings& settings = ReadSettings{},
              const std::function<void(long long bytes)>& sized = nullptr);
