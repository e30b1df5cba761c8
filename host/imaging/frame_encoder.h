#pragma once
// One picture into a new frame of an encoder: as 8-bit grey when every pixel
// is grey (PNG, JPEG), with the exact palette of its colours (GIF), or
// converted by the imaging component to what the encoder takes; with the
// resolution, the one part of the metadata that the encoders write
// themselves, and a JPEG's quality and sampling asked of the encoder.
#include <windows.h>
#include <wincodec.h>

#include <string>

#include "host/containers/image_metadata.h"
#include "host/imaging/host_image.h"
#include "host/imaging/jpeg_output.h"

// What the page became goes into *written; a warning about its alpha, when
// the format keeps none, into *alphaWarning. `jpeg`, for a JPEG output, is
// asked of the encoder, and learns whether the page went in grey.
HRESULT EncodePage(IWICImagingFactory* factory, IWICBitmapEncoder* encoder, ImageContainer output,
                   const ImagePage& page, const PageMetadata& metadata, JpegChoice* jpeg, EncodedPage* written,
                   std::wstring* alphaWarning);
