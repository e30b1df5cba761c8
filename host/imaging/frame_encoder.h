#pragma once
// One picture into a new frame of an encoder: as 8-bit grey when every pixel
// is grey (PNG, JPEG, TIFF), as black and white when the input page was
// (TIFF), with the exact palette of its colours (GIF), or converted by the
// imaging component to what the encoder takes; with the resolution, the one
// part of the metadata that the encoders write themselves, a JPEG's quality
// and sampling and a TIFF page's compression asked of the encoder.
#include <windows.h>
#include <wincodec.h>

#include <string>
#include <vector>

#include "host/containers/image_metadata.h"
#include "host/containers/tiff_compression.h"
#include "host/imaging/host_image.h"
#include "host/imaging/jpeg_output.h"
#include "host/imaging/page_rows.h"

// What the page became goes into *written; a warning about its alpha, when
// the format keeps none, into *alphaWarning (alphaDropped). `jpeg`, for a
// JPEG output, is asked of the encoder. A TIFF page is given the compression
// `tiffCompression` asks for (0: its input page's), which the encoder is
// asked to write, and which *tiffChoice tells. A streamed page goes to the
// encoder in strips of `stripBytes`, with the decisions a held page gets.
HRESULT EncodePage(IWICImagingFactory* factory, IWICBitmapEncoder* encoder, ImageContainer output,
                   const ImagePage& page, const PageMetadata& metadata, const JpegChoice* jpeg,
                   uint32_t tiffCompression, long long stripBytes, EncodedPage* written, TiffPageChoice* tiffChoice,
                   std::wstring* alphaWarning);
extern const wchar_t alphaDropped[];

// Whether the page goes into a file of `output` as one grey channel (PNG,
// JPEG and TIFF take it): every pixel grey, and no colour profile with it
// but one a grey file can carry (any but RGB's; one that fits no grey file is
// dropped with its note). *greyPixels, when given, tells of grey pixels that
// a profile keeps in three channels too; *result, of rows that could not be
// read.
int GoesGrey(ImageContainer output, PageRows& rows, const Bytes& profile, HRESULT* result,
             int* greyPixels = nullptr);
