/*
 * Takes an image's metadata from its source file to the encoded output. ReadImageMetadata starts
 * afresh, lets the container's reader fill the metadata and caps it; TakeDecoderProfile may add a
 * profile only after that, because the reset would lose it. On the way out, CarryMetadata names
 * what the output cannot hold, takes away profiles that do not fit the written pages and hands the
 * rest to the output's writer. Messages are appended to the caller's lists, notes when reading and
 * notKept when writing.
 */
#include "host/containers/metadata_carry.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "host/containers/bmp_metadata.h"
#include "host/containers/gif_metadata.h"
#include "host/containers/jpeg_metadata.h"
#include "host/containers/metadata_cap.h"
#include "host/containers/png_metadata.h"
#include "host/containers/tiff_metadata.h"

namespace {

const double dpiMost = 1e6;  // beyond any scanner; keeps every encoder's arithmetic in range

int HoldsProfile(ImageContainer output)
{
    return output == ContainerJpeg || output == ContainerPng || output == ContainerTiff;
}

int HoldsOrientation(ImageContainer output)
{
    return output == ContainerJpeg || output == ContainerPng || output == ContainerTiff;
}

// Byte 1 of a stored segment is its marker. What is neither COM nor APP13 is called XMP, which
// holds because ReadJpegMetadata stores no other kind in jpegSegments; a further kind kept there
// needs its own label here.
std::string SegmentLabel(const Bytes& segment)
{
    if (segment.size() < 2)
        return "a JPEG segment";
    if (segment[1] == 0xFE)
        return "the JPEG comment";
    if (segment[1] == 0xED)
        return "the IPTC data (JPEG APP13)";
    return "the XMP metadata";
}

// `kept` must be below the page count. A GIF of 5 frames with 1 kept gives "frames 2 to 5 of 5";
// with 4 kept it gives "frame 5 of 5".
std::string PagesLabel(const ImageMetadata& metadata, size_t kept, ImageContainer output)
{
    const char* noun = metadata.container == ContainerGif ? "frame" : "page";
    const size_t pages = metadata.pages.size();
    const std::string range = pages == kept + 1 ? std::string(noun) + " " + std::to_string(pages)
                                                : std::string(noun) + "s " + std::to_string(kept + 1) + " to " +
                                                      std::to_string(pages);
    return range + " of " + std::to_string(pages) + " (" + ContainerName(output) + " holds one picture)";
}

// What the output cannot hold of what the source had, beside what its own
// writer names.
void NameWhatIsLost(const ImageMetadata& metadata, ImageContainer output, size_t kept,
                    std::vector<std::string>* notKept)
{
    if (kept < metadata.pages.size())
        notKept->push_back(PagesLabel(metadata, kept, output));
    // Gathered over the kept pages so that each loss is named once, however many pages have it.
    // Pages past `kept` are left out, as PagesLabel has already named them whole.
    int resolution = 0, orientation = 0, profile = 0, moved = 0;
    for (size_t page = 0; page < kept && page < metadata.pages.size(); ++page) {
        const PageMetadata& source = metadata.pages[page];
        resolution |= source.resolution.known;
        orientation |= source.orientation > 1;  // 1 is the pixels as they are stored
        profile |= !source.profile.empty();
        moved |= source.gifFrame.left != 0 || source.gifFrame.top != 0;
    }
    if (resolution && output == ContainerGif)
        notKept->push_back("the resolution");
    if (orientation && !HoldsOrientation(output))
        notKept->push_back("the orientation");
    if (profile && !HoldsProfile(output))
        notKept->push_back("the colour profile");
    // The wording differs for TIFF because the orientation does go into that output.
    if (!metadata.exif.empty() && output != ContainerJpeg && output != ContainerPng)
        notKept->push_back(output == ContainerTiff ? "the EXIF data (camera, date, place) beside the orientation"
                                                   : "the EXIF data (camera, date, place)");
    if (output != ContainerJpeg) {
        std::set<std::string> labels;
        // insert().second is true only for a label not seen before, so XMP spread over several
        // segments is named once.
        for (const Bytes& segment : metadata.jpegSegments)
            if (labels.insert(SegmentLabel(segment)).second)
                notKept->push_back(SegmentLabel(segment));
    }
    if (output != ContainerPng) {
        std::string types;
        for (const Bytes& chunk : metadata.pngChunks) {
            // Needs chunks of at least 8 bytes: four of length, then the type. iCCP is passed over
            // because the profile is judged from the pages above.
            const std::string type(chunk.begin() + 4, chunk.begin() + 8);
            if (type != "iCCP" && types.find(type) == std::string::npos)
                types += (types.empty() ? "" : ", ") + type;
        }
        if (!types.empty())
            notKept->push_back("the PNG chunks " + types);
    }
    if (output != ContainerTiff) {
        const std::string fields = TiffFieldNames(metadata, kept);
        if (!fields.empty())
            notKept->push_back("the TIFF fields " + fields);
    }
    if (metadata.background.known && output != ContainerPng)
        notKept->push_back("the background colour (PNG bKGD)");
    // With several frames kept, the animation as a whole is lost. With one, its timing means
    // nothing, and only a place other than the screen's corner is worth naming.
    if (metadata.container == ContainerGif && output != ContainerGif) {
        if (kept > 1)
            notKept->push_back("the frames' delays, disposal and places, and the loop count");
        else if (moved)
            notKept->push_back("the frame's place on the GIF's screen");
        if (!metadata.gif.extensions.empty())
            notKept->push_back("the GIF's comments and application extensions");
    }
}

// The metadata without the profiles that do not describe the pages they
// would go with, as the encoder wrote them (a grey profile on a colour
// picture, a CMYK one on any), each named; null when every profile fits.
const ImageMetadata* FittingProfiles(const ImageMetadata& metadata, ImageContainer output,
                                     const std::vector<EncodedPage>& written, ImageMetadata* fitted,
                                     std::vector<std::string>* notKept)
{
    // The source itself is returned while its profiles fit; a copy is made in *fitted only when
    // the first one has to go. The result is therefore valid only as long as both `metadata` and
    // *fitted are.
    const ImageMetadata* carried = &metadata;
    std::set<std::string> named;
    for (size_t page = 0; HoldsProfile(output) && page < written.size() && page < metadata.pages.size(); ++page) {
        const ByteSpan profile = SpanOf(metadata.pages[page].profile);
        const int channels = written[page].channels;
        // A channel count of 0 leaves nothing to compare with, so the profile stays.
        if (profile.size == 0 || channels == 0 || IccProfileFits(profile, channels))
            continue;
        if (carried == &metadata) {
            *fitted = metadata;
            carried = fitted;
        }
        fitted->pages[page].profile.clear();
        // A PNG's profile can also be held as a chunk among pngChunks, so clearing the page's copy
        // alone would not take it out.
        if (page == 0 && metadata.container == ContainerPng)
            DropPngProfileChunk(fitted);
        std::string space = IccColourSpace(profile);
        // The ICC signature is padded with spaces to four characters: "RGB " loses its last one.
        // If it is all spaces, npos + 1 wraps to 0 and the whole text is erased.
        space.erase(space.find_last_not_of(' ') + 1);
        const std::string note = "the colour profile (of the " + space + " colour space, which does not describe " +
                                 (channels <= 2 ? "a grey" : "a colour") + " picture)";
        // Many pages with the same mismatch give the same text, which is reported once.
        if (named.insert(note).second)
            notKept->push_back(note);
    }
    return carried;
}

}  // namespace

int SampleBits(ByteSpan file, uint32_t* bits)
{
    // TiffSampleBits is reached only when the signature says TIFF; for other files the result is 0
    // and *bits is not touched.
    return ContainerBySignature(file) == ContainerTiff && TiffSampleBits(file, bits);
}

void ReadImageMetadata(ByteSpan file, ImageContainer container, size_t pages, ImageMetadata* metadata,
                       std::vector<std::string>* notes)
{
    *metadata = ImageMetadata{};
    metadata->container = container;
    metadata->pages.assign(pages, PageMetadata{});
    // The readers need a page to fill: ReadJpegMetadata uses pages[0] without asking. With no
    // pages, only the container is set.
    if (pages == 0)
        return;
    MetadataNotes grouped;
    switch (container) {
    case ContainerBmp:
        ReadBmpMetadata(file, metadata, &grouped);
        break;
    case ContainerPng:
        ReadPngMetadata(file, metadata, &grouped);
        break;
    case ContainerJpeg:
        ReadJpegMetadata(file, metadata, &grouped);
        break;
    case ContainerTiff:
        ReadTiffMetadata(file, metadata, &grouped);
        break;
    case ContainerGif:
        ReadGifMetadata(file, metadata, &grouped);
        break;
    case ContainerUnknown:
        break;
    }
    // Runs after the reader, when the parts are complete, and before Lines(), so that its own note
    // is among those handed on.
    CapCarriedMetadata(metadata, &grouped);
    const std::vector<std::string> lines = grouped.Lines();
    notes->insert(notes->end(), lines.begin(), lines.end());
}

void TakeDecoderProfile(ImageMetadata* metadata, size_t page, ByteSpan profile, std::vector<std::string>* notes)
{
    PageMetadata& target = metadata->pages[page];
    // CapCarriedMetadata clears this flag on the first page when it drops the profile's chunk,
    // which keeps that profile from coming back through the decoder. `page` must be a valid index.
    if (!target.profileInDecoder)
        return;
    if (IsIccProfile(profile)) {
        target.profile = CopyOf(profile);
        return;
    }
    // The chunk goes too, or the unreadable profile would stay among the chunks to be carried.
    DropPngProfileChunk(metadata);
    notes->push_back("the colour profile cannot be read and is not kept");
}

Resolution EncoderResolution(ImageContainer output, const PageMetadata& page)
{
    const Resolution none = {0, 0, 0};
    Resolution resolution = page.resolution;
    if (!resolution.known || output == ContainerGif)
        return none;
    // JFIF holds whole dots per inch, and the encoder cuts the fraction off:
    // 11811 pixels a metre are 299.9994 dots per inch, to be written as 300.
    if (output == ContainerJpeg) {
        // Rounding comes before the range checks, so 0.6 counts as 1 and is kept, while 0.4
        // becomes 0 and gives no resolution.
        resolution.x = std::round(resolution.x);
        resolution.y = std::round(resolution.y);
    }
    // Put as a negated "all in range" so that a NaN, for which each comparison is false, is turned
    // away as well.
    if (!(resolution.x >= 1 && resolution.y >= 1 && resolution.x <= dpiMost && resolution.y <= dpiMost))
        return none;
    // JFIF's density fields are 16 bits wide.
    if (output == ContainerJpeg && (resolution.x > 65535 || resolution.y > 65535))
        return none;
    return resolution;
}

const ImageMetadata* MetadataToCarry(const ImageMetadata& metadata, ImageContainer output,
                                     const std::vector<EncodedPage>& written, ImageMetadata* fitted,
                                     std::vector<std::string>* notKept)
{
    // The number of written pages is the number kept. Losses are named before the early return, so
    // they are reported even when there is nothing to carry and the result is null.
    NameWhatIsLost(metadata, output, written.size(), notKept);
    if (metadata.pages.empty() || written.empty())
        return nullptr;
    return FittingProfiles(metadata, output, written, fitted, notKept);
}

int CarryMetadata(const ImageMetadata& metadata, ImageContainer output, const std::vector<EncodedPage>& written,
                  ByteSpan encoded, Bytes* spliced, std::vector<std::string>* notKept)
{
    // Declared here because toCarry may point into it until the writer has finished.
    ImageMetadata fitted;
    const ImageMetadata* toCarry = MetadataToCarry(metadata, output, written, &fitted, notKept);
    if (toCarry == nullptr)
        return 0;
    const ImageMetadata& carried = *toCarry;
    switch (output) {
    case ContainerJpeg:
        return WriteJpegMetadata(carried, encoded, spliced, notKept);
    case ContainerPng:
        return WritePngMetadata(carried, encoded, spliced, notKept);
    case ContainerTiff:
        return WriteTiffMetadata(carried, written.size(), encoded, spliced, notKept);
    case ContainerGif:
        return WriteGifMetadata(carried, written, encoded, spliced);
    case ContainerBmp:
        // Nothing is added to a BMP after encoding; its bytes are copied so that the caller finds
        // the file in *spliced, as with the other outputs.
        spliced->assign(encoded.data, encoded.data + encoded.size);
        return 1;
    case ContainerUnknown:
        break;
    }
    return 0;
}
