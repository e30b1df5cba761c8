#pragma once
// A stream in memory for an encoder's file, held in a vector that grows by
// doubling, and whose every byte the encoder did not write reads as zero. A
// stream on an HGLOBAL grows by reallocating at every write past its end (a
// 36 MB PNG took five times as long to encode into one), and with whatever
// the heap held: an encoder that seeks past the end to align what it writes
// next (the TIFF encoder does, before a directory) would leave those bytes in
// the file, so that the same image gave files that differ.
#include <objidl.h>

// A new, empty stream (one reference); 0 when there is no memory.
int MakeMemoryStream(IStream** stream);
