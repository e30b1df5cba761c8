#pragma once
// One picture into a new frame of an encoder: as 8-bit grey when every pixel
// is grey (PNG, TIFF), as black and white when the input page was (TIFF),
// with the exact palette of its colours (GIF), or converted by the imaging
// component to what the encoder takes; with the resolution, the one part of
// the metadata that the encoders write themselves, and for a TIFF the
// compression chosen for the page.
#include <windows.h>
#include <wincodec.h>

#include <string>

#include "host/containers/image_metadata.h"
#include "host/containers/tiff_compression.h"
#include "host/imaging/host_image.h"

// What the page became goes into *written; a warning about its alpha, when
// the format keeps none, into *alphaWarning. A TIFF page is given the
// compression `tiffCompression` asks for (0: its input page's), which the
// encoder is asked to write, and which *tiffChoice tells.
HRESULT EncodePage(IWICImagingFactory* factory, IWICBitmapEncoder* encoder, ImageContainer output,
                   const ImagePage& page, const PageMetadata& metadata, uint32_t tiffCompression,
                   EncodedPage* written, TiffPageChoice* tiffChoice, std::wstring* alphaWarning);
