#pragma once
// A PNG's text chunks (tEXt, zTXt, iTXt) as PNG's rules have them: a keyword
// of 1 to 79 Latin-1 characters, compressed text that inflates whole, and
// the raw profiles that some tools keep in a text chunk ("Raw profile type
// exif": the EXIF data in hexadecimal digits).
#include <cstddef>
#include <string>

#include "host/containers/byte_order.h"

// The keyword that `data` starts with, 1 to 79 printable Latin-1 characters
// without a space at either end or two together, and its NUL: where that
// NUL is, or 0. Text and profile chunks start so.
size_t PngKeywordEnd(ByteSpan data);

// Reads a text chunk's data, of a type among tEXt, zTXt and iTXt, its
// compressed text inflated to check it. At most *budget bytes are inflated,
// and they are taken off it, so that a file's text costs bounded time. The
// text goes into *text only for a raw profile ("Raw profile type ..."),
// whose bytes matter.
enum PngTextRead { PngTextSound, PngTextDamaged, PngTextTooLarge };
PngTextRead ReadPngText(const char* type, ByteSpan data, size_t* budget, std::string* keyword, Bytes* text);

// The EXIF data (the TIFF-structured body, without "Exif\0\0") that a text
// chunk of this keyword and text holds as a raw profile. A raw EXIF profile
// whose digits cannot be read is damaged: it may hold a thumbnail all the
// same, and is never kept as text.
enum RawExif { NoRawExif, RawExifRead, RawExifDamaged };
RawExif RawProfileExif(const std::string& keyword, ByteSpan text, Bytes* exif);
