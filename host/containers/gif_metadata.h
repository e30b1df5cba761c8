#pragma once
// A GIF's animation: the logical screen, each frame's place on it and its
// graphic control (delay, disposal), the loop count (the NETSCAPE2.0
// application extension), and the comment and other application extensions.
#include <string>
#include <utility>
#include <vector>

#include "host/containers/byte_order.h"
#include "host/containers/image_metadata.h"
#include "host/containers/metadata_notes.h"

// Fills the animation and the pages' frames of *metadata from a GIF.
void ReadGifMetadata(ByteSpan file, ImageMetadata* metadata, MetadataNotes* notes);
// The encoder's GIF of written.size() frames laid out on the screen and timed
// as the source's frames were, each with its transparent palette entry. 0
// when `encoded` is not such a GIF.
int WriteGifMetadata(const ImageMetadata& metadata, const std::vector<EncodedPage>& written, ByteSpan encoded,
                     Bytes* spliced);
// The width and height of each frame, from its image descriptor, in order;
// 0 when the file holds no frame that can be read.
int GifFrameSizes(ByteSpan file, std::vector<std::pair<uint32_t, uint32_t>>* sizes);
