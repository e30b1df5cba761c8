#pragma once
// A JPEG's metadata segments, between its start-of-image marker and its
// first scan: the JFIF header's resolution, EXIF (APP1), XMP (APP1), the
// colour profile (APP2, in numbered pieces when it is large), Photoshop's
// IPTC (APP13) and comments (COM).
#include <string>
#include <vector>

#include "host/containers/byte_order.h"
#include "host/containers/image_metadata.h"
#include "host/containers/metadata_notes.h"

// Fills the file's part of *metadata (one page) from a JPEG.
void ReadJpegMetadata(ByteSpan file, ImageMetadata* metadata, MetadataNotes* notes);
// The encoder's JPEG with the metadata put in after its JFIF header. 0 when
// `encoded` is not a JPEG.
int WriteJpegMetadata(const ImageMetadata& metadata, ByteSpan encoded, Bytes* spliced,
                      std::vector<std::string>* notKept);
