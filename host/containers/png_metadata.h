#pragma once
// A PNG's ancillary chunks: the resolution (pHYs), the colour profile and
// colour space (iCCP, sRGB, gAMA, cHRM, cICP), EXIF (eXIf, or a raw profile
// in a text chunk), text (tEXt, zTXt, iTXt), the background colour (bKGD)
// and the time of the last change (tIME). Each chunk's check sum is checked
// before it counts, and its layout by PNG's rules.
#include <string>
#include <vector>

#include "host/containers/byte_order.h"
#include "host/containers/image_metadata.h"
#include "host/containers/metadata_notes.h"

// Fills the file's part of *metadata (one page) from a PNG. An iCCP chunk's
// profile is compressed: the page says so, and the decoder's copy of it is
// handed over later (TakeDecoderProfile).
void ReadPngMetadata(ByteSpan file, ImageMetadata* metadata, MetadataNotes* notes);
// Drops the iCCP chunk that the decoder could not make a profile of.
void DropPngProfileChunk(ImageMetadata* metadata);
// The encoder's PNG with the chunks put in before its image data: of a PNG
// input its colour and text chunks, at most one of each colour chunk and a
// profile or sRGB, not both; the profile; the EXIF data; the background
// colour as the filter made it, in the output's own colour type; and, where
// the input told the time of its last change, the time of this one. What
// cannot go in is named in *notKept. 0 when `encoded` is not a PNG.
int WritePngMetadata(const ImageMetadata& metadata, ByteSpan encoded, Bytes* spliced,
                     std::vector<std::string>* notKept);
// The same in two parts, for an encoder's PNG too large to hold: its first
// bytes up to its image data, with the chunks put in, as *splicedHead, and
// where the rest of the file starts, which follows them as it is (what the
// splice puts in and takes out goes before the image data). 0 when `head`,
// the file's first bytes, is not a PNG or ends before its image data.
int SplicePngHead(const ImageMetadata& metadata, ByteSpan head, Bytes* splicedHead, size_t* restAt,
                  std::vector<std::string>* notKept);
// A chunk of this type and data, with its length and check sum.
Bytes PngChunk(const char* type, ByteSpan data);
