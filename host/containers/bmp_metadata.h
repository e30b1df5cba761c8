#pragma once
// A bitmap file's resolution (pixels per metre) and the colour profile that
// a version 5 header may embed.
#include <string>
#include <vector>

#include "host/containers/byte_order.h"
#include "host/containers/image_metadata.h"
#include "host/containers/metadata_notes.h"

void ReadBmpMetadata(ByteSpan file, ImageMetadata* metadata, MetadataNotes* notes);
