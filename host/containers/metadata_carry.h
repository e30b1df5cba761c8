#pragma once
// The metadata of an image on its way from an input to an output, by
// container: read from the input's file, and put into the encoder's file of
// the output with what that container can hold, naming what it cannot.
#include <string>
#include <vector>

#include "host/containers/byte_order.h"
#include "host/containers/image_metadata.h"

// The bits of a sample of the file's first picture, where its container
// tells them apart from the decoder (a TIFF does), for messages.
int SampleBits(ByteSpan file, uint32_t* bits);

// Fills *metadata from `file`, a `container` in which the decoder found
// `pages` pictures. What is left out is named in *notes, one line a kind
// (metadata_notes.h), a handful for any file.
void ReadImageMetadata(ByteSpan file, ImageContainer container, size_t pages, ImageMetadata* metadata,
                       std::vector<std::string>* notes);
// The resolution to give the encoder of `output` for a page, or none.
Resolution EncoderResolution(ImageContainer output, const PageMetadata& page);
// Puts into `encoded`, the encoder's `output` of the first written.size()
// pages, what that container can hold of `metadata`, as *spliced; names in
// *notKept what it cannot hold, among it a profile of a colour space other
// than that of the page's channels as written. 0 when `encoded` is not what
// was expected.
int CarryMetadata(const ImageMetadata& metadata, ImageContainer output, const std::vector<EncodedPage>& written,
                  ByteSpan encoded, Bytes* spliced, std::vector<std::string>* notKept);
// What CarryMetadata hands its container's writer, for one that splices an
// encoder's file on disk: `metadata`, or *fitted, a copy of it without the
// profiles that do not fit; what `output` cannot hold is named in *notKept
// as CarryMetadata names it. Null when there is nothing to carry, where
// CarryMetadata returns 0.
const ImageMetadata* MetadataToCarry(const ImageMetadata& metadata, ImageContainer output,
                                     const std::vector<EncodedPage>& written, ImageMetadata* fitted,
                                     std::vector<std::string>* notKept);
// Hands over the decoder's copy of a page's profile (which the container
// holds compressed); an unreadable one is dropped and named.
void TakeDecoderProfile(ImageMetadata* metadata, size_t page, ByteSpan profile, std::vector<std::string>* notes);
