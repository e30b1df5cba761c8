#pragma once
// What reading an image whole and streaming it share of a decoder: a
// failure in words, and the colour profile the decoder gives of a picture
// (its rows: frame_rows.h).
#include <windows.h>
#include <wincodec.h>

#include <string>
#include <vector>

#include "host/containers/image_metadata.h"
#include "host/imaging/pixel_formats.h"

// A decoder's failure in words, for a file whose bytes are of `container`
// (ContainerUnknown: no image format monohost knows) and whose container
// names `sampleBits` bits a sample (0: names none).
std::wstring ReadFailure(HRESULT result, ImageContainer container, uint32_t sampleBits);
// Where the picture's profile is the decoder's to give (a PNG's is
// compressed), hands it to the metadata of page `page`; what cannot be kept
// goes into *warnings.
void TakeFrameProfile(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, size_t page,
                      ImageMetadata* metadata, std::vector<std::wstring>* warnings);
