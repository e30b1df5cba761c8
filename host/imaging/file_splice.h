#pragma once
// The encoder's file on disk made into the output, for an image too large to
// hold twice in memory: a JPEG's segments and a PNG's chunks go into the
// file's first bytes, which are written with them and followed by the rest
// of the encoder's file copied in pieces; a TIFF's pages are compressed
// strip by strip into the output where the encoder left them uncompressed,
// then get their new directories appended and the header patched where it
// lies; a GIF is rewritten from the encoder's file; a bitmap is copied.
#include <objidl.h>

#include <string>
#include <vector>

#include "host/containers/image_metadata.h"
#include "host/containers/tiff_recompress.h"

HRESULT StreamSize(IStream* stream, ULONGLONG* size);
// `count` bytes at `at`, all of them.
HRESULT ReadAt(IStream* stream, ULONGLONG at, size_t count, uint8_t* to);
// The bytes of `from` from `at` to `size`, in pieces, to the end of what was written to `to`.
HRESULT CopyStream(IStream* from, ULONGLONG at, ULONGLONG size, IStream* to);

// Writes the encoder's file `encoded` of `output` with the metadata into
// `target`, an empty file, as CarryMetadata would make it. *carried is 0
// when the encoder's file was not as expected and went in without the
// metadata; what `output` cannot hold is named in *notKept.
HRESULT SpliceCopy(const ImageMetadata& metadata, ImageContainer output, const std::vector<EncodedPage>& written,
                   IStream* encoded, IStream* target, int* carried, std::vector<std::string>* notKept);
// The encoder's TIFF `encoded` into `target`, an empty file, each page
// compressed as RecompressTiffPages compresses it (or copied as it is when
// none needs it); 0 in *sound when the encoder's file does not hold the
// pixels of every page, as RecompressTiffPages names it.
HRESULT RecompressTiffStream(IStream* encoded, const std::vector<TiffPageTarget>& targets, IStream* target,
                             int* sound, std::vector<uint32_t>* stored);
// The metadata put into the TIFF in `file`, where it lies, as CarryMetadata would.
HRESULT SpliceTiffInPlace(const ImageMetadata& metadata, const std::vector<EncodedPage>& written, IStream* file,
                          int* carried, std::vector<std::string>* notKept);
