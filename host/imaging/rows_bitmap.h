#pragma once
// A streamed page's filtered rows as a bitmap source of the imaging
// component, for what needs a whole picture to read from (a palette made
// from its colours, a converter to the encoder's format) without monohost
// holding it: each read comes from the page's spool.
#include <windows.h>
#include <wincodec.h>

#include "host/imaging/page_rows.h"

// A new source over `rows` (one reference), which must outlive it.
HRESULT MakeRowsBitmap(IWICImagingFactory* factory, PageRows* rows, IWICBitmapSource** source);
