#pragma once
// EXIF data: the TIFF-structured body of a JPEG's APP1 "Exif" segment and of
// a PNG's eXIf chunk, the same bytes in both.
#include "host/containers/byte_order.h"
#include "host/containers/image_metadata.h"

// 1 when `exif` is sound: its header, its first directory and the EXIF, GPS
// and interoperability directories it names, with every value inside. Gives
// the orientation (0 when none) and the resolution it names.
int ReadExif(ByteSpan exif, int* orientation, Resolution* resolution);
// Cuts the first directory's link to the next one, which holds a thumbnail of
// the picture as it was before filtering; 1 when there was one.
int DropExifThumbnail(Bytes* exif);
// EXIF data that names only this orientation.
Bytes OrientationExif(int orientation);
