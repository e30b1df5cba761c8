#pragma once
// One picture into a new frame of an encoder: as 8-bit grey when every pixel
// is grey (PNG, JPEG), with the exact palette of its colours (GIF), or
// converted by the imaging component to what the encoder takes; with the
// resolution, the one part of the metadata that the encoders write
// themselves, and a JPEG's quality and sampling asked of the encoder.
#include <windows.h>
#include <wincodec.h>

#include <string>
#include <vector>

#include "host/containers/image_metadata.h"
#include "host/imaging/host_image.h"
#include "host/imaging/jpeg_output.h"

// What the page became goes into *written; a warning about its alpha, when
// the format keeps none, into *alphaWarning (alphaDropped). `jpeg`, for a
// JPEG output, is asked of the encoder.
HRESULT EncodePage(IWICImagingFactory* factory, IWICBitmapEncoder* encoder, ImageContainer output,
                   const ImagePage& page, const PageMetadata& metadata, const JpegChoice* jpeg,
                   EncodedPage* written, std::wstring* alphaWarning);
extern const wchar_t alphaDropped[];

// Whether the page goes into a file of `output` as one grey channel (PNG and
// JPEG take it): every pixel grey, and no colour profile with it but a grey
// one, since a grey file can carry no other. The plane goes into *grey; and
// *greyPixels, when given, tells of grey pixels that a profile keeps in three
// channels too.
int GoesGrey(ImageContainer output, const ImagePage& page, const Bytes& profile, std::vector<unsigned char>* grey,
             int* greyPixels = nullptr);
