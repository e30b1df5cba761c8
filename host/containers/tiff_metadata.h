#pragma once
// A TIFF's pages' fields besides those of the pixels' own encoding: the
// orientation (274), the colour profile (34675), the resolution, and the
// descriptive fields (names, dates, XMP, IPTC...) carried from TIFF to TIFF.
#include <functional>
#include <string>
#include <vector>

#include "host/containers/byte_order.h"
#include "host/containers/image_metadata.h"
#include "host/containers/metadata_notes.h"
#include "host/containers/tiff_ifd.h"

// Fills the pages' part of *metadata from a TIFF, page by page in the order
// of its directories.
void ReadTiffMetadata(ByteSpan file, ImageMetadata* metadata, MetadataNotes* notes);
// The encoder's TIFF of `pages` pages with each page's fields added, and the
// fields baseline TIFF requires that the encoder left out, in new directories
// appended to the file; what cannot be written again is named in *notKept.
// 0 when `encoded` is not such a TIFF.
int WriteTiffMetadata(const ImageMetadata& metadata, size_t pages, ByteSpan encoded, Bytes* spliced,
                      std::vector<std::string>* notKept);
// A directory of the encoder's TIFF at an offset, however the file is read.
typedef std::function<int(uint32_t offset, TiffIfd* ifd)> TiffIfdAt;
// The same for an encoder's TIFF too large to hold, of `fileSize` bytes and
// in the byte order `bigEndian`, whose header names `firstIfd`: the
// directories to append to it in *tail, and the first of them in
// *newFirstIfd, which the header is to name instead (0: none, the file stays
// as it is). 0 when the file's directories are not such a TIFF's.
int TiffMetadataTail(const ImageMetadata& metadata, size_t pages, const TiffIfdAt& readIfd, int bigEndian,
                     uint32_t firstIfd, uint64_t fileSize, Bytes* tail, uint32_t* newFirstIfd,
                     std::vector<std::string>* notKept);
// The bits of a sample that the TIFF's first page names, for the message
// when its pixels cannot be decoded.
int TiffSampleBits(ByteSpan file, uint32_t* bits);
// The names of the fields of the first `pages` pages carried into a TIFF
// only, for the messages of another output; empty when none.
std::string TiffFieldNames(const ImageMetadata& metadata, size_t pages);
