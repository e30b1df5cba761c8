#pragma once
// A PNG's ancillary chunks: the resolution (pHYs), the colour profile and
// colour space (iCCP, sRGB, gAMA, cHRM, cICP), EXIF (eXIf) and text (tEXt,
// zTXt, iTXt). Each chunk's check sum is checked before it counts.
#include <string>
#include <vector>

#include "host/containers/byte_order.h"
#include "host/containers/image_metadata.h"

// Fills the file's part of *metadata (one page) from a PNG. An iCCP chunk's
// profile is compressed: the page says so, and the decoder's copy of it is
// handed over later (TakeDecoderProfile).
void ReadPngMetadata(ByteSpan file, ImageMetadata* metadata, std::vector<std::string>* notes);
// Drops the iCCP chunk that the decoder could not make a profile of.
void DropPngProfileChunk(ImageMetadata* metadata);
// The encoder's PNG with the chunks put in before its image data. 0 when
// `encoded` is not a PNG.
int WritePngMetadata(const ImageMetadata& metadata, ByteSpan encoded, Bytes* spliced);
// A chunk of this type and data, with its length and check sum.
Bytes PngChunk(const char* type, ByteSpan data);
