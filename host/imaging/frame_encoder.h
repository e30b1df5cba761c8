#pragma once
// One picture into a new frame of an encoder: as 8-bit grey when every pixel
// is grey (PNG), with the exact palette of its colours (GIF), or converted by
// the imaging component to what the encoder takes; with the resolution, the
// one part of the metadata that the encoders write themselves.
#include <windows.h>
#include <wincodec.h>

#include <string>

#include "host/containers/image_metadata.h"
#include "host/imaging/host_image.h"

// What the page became goes into *written; a warning about its alpha, when
// the format keeps none, into *alphaWarning.
HRESULT EncodePage(IWICImagingFactory* factory, IWICBitmapEncoder* encoder, ImageContainer output,
                   const ImagePage& page, const PageMetadata& metadata, EncodedPage* written,
                   std::wstring* alphaWarning);
