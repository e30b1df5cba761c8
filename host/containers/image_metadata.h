#pragma once
// What an image file holds besides its pixels: the model that the container
// code reads into and writes from. Each container has its own file above this
// one that reads it from an input and splices it into the encoder's output
// (jpeg_metadata, png_metadata, tiff_metadata, gif_metadata; bmp_metadata
// reads a bitmap's resolution), and metadata_carry dispatches to them by
// container. They read hostile input: a part that is damaged or inconsistent
// is left out and named, never copied. Nothing here knows the imaging
// component; the host decodes and encodes the pixels and hands these
// functions the bytes.
#include <string>
#include <vector>

#include "host/containers/byte_order.h"

enum ImageContainer { ContainerUnknown, ContainerBmp, ContainerPng, ContainerJpeg, ContainerTiff, ContainerGif };

struct Resolution {
    int known;
    double x, y;  // dots per inch
};

// A GIF frame's place on the logical screen and its timing.
struct GifFrame {
    int left, top;
    int hasControl;  // a graphic control extension came with the frame
    int delay;       // hundredths of a second
    int disposal;    // 0 to 7
    int userInput;
};

// A TIFF field carried from a TIFF page to a TIFF page, its value in
// little-endian order whatever the order of the file it came from.
struct TiffField {
    uint32_t tag;
    uint32_t type;
    uint32_t count;
    Bytes value;
};

// How a TIFF page's pixels are stored, as its directory names them (TIFF's
// defaults where it names nothing).
struct TiffLayout {
    int known;  // the page is a TIFF page
    uint32_t compression;      // 259: 1 none, 2 to 4 the CCITT codings, 5 LZW, 7 JPEG, 8 Deflate, 32773 PackBits...
    uint32_t predictor;        // 317: 1 none, 2 horizontal differencing
    uint32_t t4Options;        // 292: bit 0 set when Group 3 rows may be coded against the row above
    uint32_t bitsPerSample;    // 258, of the first sample
    uint32_t samplesPerPixel;  // 277
    uint32_t photometric;      // 262: 0 white is zero, 1 black is zero, 2 RGB, 3 palette...
};

struct PageMetadata {
    Resolution resolution;
    int orientation;       // 1 to 8 as in EXIF and TIFF; 0 when the page names none
    Bytes profile;         // an ICC colour profile; empty when none
    int profileInDecoder;  // the profile is compressed in the file (PNG), and the decoder gives it
    std::vector<TiffField> tiffFields;
    // TIFF: XResolution, YResolution and ResolutionUnit as the page names
    // them, to be written again as they were into a TIFF (whatever the unit,
    // or none), in the order of their tags.
    std::vector<TiffField> tiffResolution;
    TiffLayout tiffLayout;
    GifFrame gifFrame;
};

// A PNG's background colour (bKGD), 8 bits a channel: as the input names
// it, then as the filter makes it of that, once the command line has
// filtered the picture; only a filtered one is written.
struct BackgroundColour {
    int known;
    int filtered;
    uint8_t red, green, blue;
};

struct GifAnimation {
    int screenWidth, screenHeight;
    int aspect;  // the logical screen's pixel aspect byte
    int hasLoop;
    int loopCount;  // 0: for ever
    std::vector<Bytes> extensions;  // comment and application extensions, whole blocks, in order
};

struct ImageMetadata {
    ImageContainer container;
    std::vector<PageMetadata> pages;  // one a picture the decoder found, in its order
    Bytes exif;                       // JPEG APP1 Exif or PNG eXIf: the TIFF-structured body
    // The input's EXIF data had a thumbnail, left out as a picture of the
    // image before filtering; and the one made of the filtered picture to go
    // in its place (a JPEG stream), where the writer made one.
    int exifThumbnail;
    Bytes thumbnail;
    std::vector<Bytes> jpegSegments;  // JPEG: XMP, comments, IPTC; whole segments from the marker on
    std::vector<Bytes> pngChunks;     // PNG: the chunks carried into a PNG, whole
    BackgroundColour background;      // PNG bKGD
    int modified;                     // PNG: the input tells the time of its last change (tIME)
    GifAnimation gif;
};

// What each page written became in the encoder's output.
struct EncodedPage {
    int width, height;
    int transparentIndex;  // GIF: the palette entry of transparent pixels, or -1
    int channels = 0;      // 1 grey, 2 grey and alpha, 3 colour, 4 colour and alpha; 0: not told
};

ImageContainer ContainerBySignature(ByteSpan file);
const char* ContainerName(ImageContainer container);
int HoldsPages(ImageContainer container);  // TIFF and GIF hold several pictures
int IsIccProfile(ByteSpan profile);         // its header is that of a profile of its size
// The data colour space that a profile's header names ("RGB ", "GRAY",
// "CMYK"...), or "" for bytes that are no profile.
std::string IccColourSpace(ByteSpan profile);
// Whether the profile describes pictures of these channels (as EncodedPage
// counts them): a grey profile grey ones, an RGB profile colour ones.
int IccProfileFits(ByteSpan profile, int channels);
