#pragma once
// EXIF data: the TIFF-structured body of a JPEG's APP1 "Exif" segment and of
// a PNG's eXIf chunk, the same bytes in both.
#include <string>
#include <vector>

#include "host/containers/byte_order.h"
#include "host/containers/image_metadata.h"
#include "host/containers/metadata_notes.h"

// 1 when `exif` is sound: its header, its first directory and the EXIF, GPS
// and interoperability directories it names, with every value inside. Gives
// the orientation (0 when none) and the resolution it names.
int ReadExif(ByteSpan exif, int* orientation, Resolution* resolution);
// The EXIF data to carry, made anew from what `exif` holds: the first, EXIF,
// GPS and interoperability directories, in the same byte order, with fresh
// offsets, and the orientation and resolution they name. Left out, each kind
// named once in *notes: the second directory and every other picture of the
// image before filtering (thumbnails, previews, a maker note holding one),
// damaged and repeated entries, entries that point elsewhere in the data,
// and what passes the cap; and without a word, as from a TIFF page, the
// fields of a picture's strips or tiles. A maker note is kept at the offset it had, where
// offsets inside it that count from the header stay right. *rebuilt is empty
// when nothing is left; 0 when the header or the first directory cannot be read.
// With `thumbnail`, a thumbnail left out is told there (1), not in *notes.
int RebuildExif(ByteSpan exif, Bytes* rebuilt, int* orientation, Resolution* resolution, MetadataNotes* notes,
                int* thumbnail = nullptr);
// EXIF data made by RebuildExif, with `jpeg` (a JPEG stream, made of the
// filtered picture) as its thumbnail, in a second directory as a camera
// writes it; 0 when `exif` is not such data or already has one.
int AddExifThumbnail(const Bytes& exif, ByteSpan jpeg, Bytes* withThumbnail);
// The EXIF data that an output carries: with the thumbnail made of the
// filtered picture in place of the input's, where one was made and, for a
// JPEG, fits its segment of at most `most` bytes; else without, the
// input's named in *notKept.
Bytes CarriedExif(const ImageMetadata& metadata, size_t most, std::vector<std::string>* notKept);
// Whether `bytes` hold a JPEG stream, or its quantisation tables: a picture.
int HoldsJpegStream(ByteSpan bytes);
// EXIF data that names only this orientation.
Bytes OrientationExif(int orientation);
