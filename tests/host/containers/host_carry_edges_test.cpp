// monohost at the edges of the metadata it carries, as a user meets them: an
// XMP packet with its extension segments, a PNG's international text sound
// and damaged, GIF delays past one byte, and orientations into formats with
// and without one. Each input is made here; each output is read back by WIC
// or by the tests' own container code, and again natively by Debian's
// readers (read_back.h).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/host/support/host_runner.h"
#include "tests/host/support/metadata_files.h"
#include "tests/host/support/read_back.h"
#include "tests/host/support/test_bytes.h"
#include "tests/host/support/test_images.h"
#include "tests/host/support/wic_readback.h"

namespace {

HostRun Filter(const std::string& folder, const std::vector<std::string>& pairs)
{
    std::vector<std::string> args = {"--settings-dir", folder + "\\settings", "--mode", "3", "--hue", "200",
                                     "--accept"};
    args.insert(args.end(), pairs.begin(), pairs.end());
    return RunHost(args);
}

std::string Rdf(const std::string& description)
{
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:xmpNote=\"http://ns.adobe.com/xmp/note/\" " +
           description + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

// A photo editor's XMP of 100 KB: the main packet names the extension, which
// holds the rest in two segments.
TEST(HostCarryEdges, ExtendedXmpComesThroughWhole)
{
    const std::string folder = FreshFolder("xmp");
    ASSERT_TRUE(WriteTestImage(folder + "\\plain.jpg", GradientImage(40, 30)));
    const std::string guid = "5A1B2C3D4E5F60718293A4B5C6D7E8F9";
    // The main packet in its wrapper, as a photo editor writes it; the
    // extension is serialised without one.
    const std::string main = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>" +
                             Rdf("dc:format=\"image/jpeg\" xmpNote:HasExtendedXMP=\"" + guid + "\">") +
                             "<?xpacket end=\"w\"?>";
    const std::string extension =
        Rdf("dc:source=\"carried-in-the-extension\"><dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" +
            std::string(100000, 'e') + "</rdf:li></rdf:Alt></dc:description>");
    const std::vector<JpegSegment> xmp = ExtendedXmpSegments(main, guid, extension, 65000);
    ASSERT_EQ(xmp.size(), 3u);
    const std::string input = folder + "\\edited.jpg";
    PutFileBytes(input, WithJpegSegments(FileText(folder + "\\plain.jpg"), xmp));

    const HostRun run = Filter(folder, {input, folder + "\\out.jpg", input, folder + "\\out.png"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Lines(run.err), std::vector<std::string>{"monohost: " + folder +
                                                       "\\out.png: warning: not kept in the PNG file: the XMP metadata"});
    ReadBackNatively(folder + "\\out.jpg", {"exif-tag", "XMP-dc:Source", "carried-in-the-extension"});
    ReadBackNatively(folder + "\\out.jpg", {"exif-tag", "XMP-dc:Format", "image/jpeg"});
    std::vector<JpegSegment> written;
    for (const JpegSegment& segment : JpegSegments(FileText(folder + "\\out.jpg")))
        if (segment.marker == 0xE1)
            written.push_back(segment);
    ASSERT_EQ(written.size(), xmp.size());
    for (size_t i = 0; i < xmp.size(); ++i)
        EXPECT_TRUE(written[i].payload == xmp[i].payload) << "APP1 segment " << i + 1 << " is not the input's";
}

// Sound international text is kept as it was; a damaged one is left out and
// named, where a reader would have read past its end.
TEST(HostCarryEdges, DamagedInternationalTextIsDroppedAndSoundTextKept)
{
    struct TextChunk {
        std::string data;
        int sound;
        const char* keyword;  // and its text, as a reader gives them
        const char* text;
    };
    const TextChunk chunks[] = {
        {Literal("Title\0\0\0en\0Titel\0a title"), 1, "Title", "a title"},
        {Literal("Author\0\0\0\0\0ZQ tests"), 1, "Author", "ZQ tests"},
        {Literal("Comment\0\x01\0de\0Kommentar\0") + StoredZlib("a comment"), 1, "Comment", "a comment"},
        {Literal("Note\0\0\0en-GB\0\0"), 1, "Note", ""},
        {Literal("Source\0\0\0en\0Quelle and text"), 0, "", ""},
        {Literal("Legal\0\0\0en"), 0, "", ""},
        {Literal("Warning\0\x02\0en\0Warnung\0text"), 0, "", ""},
    };
    const std::string folder = FreshFolder("itxt");
    ASSERT_TRUE(WriteTestImage(folder + "\\plain.png", PatternImage(12, 9, 3)));
    std::vector<PngChunk> inserted = {{"tEXt", Literal("Software\0ZQ")}};
    for (const TextChunk& chunk : chunks)
        inserted.push_back({"iTXt", chunk.data});
    const std::string file = WithPngChunks(FileText(folder + "\\plain.png"), inserted);
    const std::string input = folder + "\\text.png", output = folder + "\\out.png";
    PutFileBytes(input, file);

    const HostRun run = Filter(folder, {input, output});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> warnings, kept = {PngChunkBytes(inserted[0])};
    std::vector<std::string> read = {"png-text", "Software=ZQ"};
    for (const TextChunk& chunk : chunks) {
        const std::string bytes = PngChunkBytes({"iTXt", chunk.data});
        if (chunk.sound) {
            kept.push_back(bytes);
            read.push_back(std::string(chunk.keyword) + "=" + chunk.text);
        } else {
            warnings.push_back("monohost: " + input + ": warning: the PNG's iTXt chunk at byte " +
                               std::to_string(file.find(bytes)) + " is damaged and is not kept");
        }
    }
    EXPECT_EQ(Lines(run.err), warnings);
    std::vector<std::string> texts;
    for (const PngChunk& chunk : PngChunks(FileText(output)))
        if (chunk.type == "tEXt" || chunk.type == "iTXt")
            texts.push_back(PngChunkBytes(chunk));
    EXPECT_EQ(texts, kept);
    ReadBackNatively(output, read);
}

// A slideshow's delays of 2.56 s and more need the delay's second byte.
TEST(HostCarryEdges, GifDelaysComeThroughInFull)
{
    const int delays[] = {0, 7, 255, 256, 300, 65535};
    const std::string folder = FreshFolder("delays");
    std::vector<GifTestFrame> frames;
    std::vector<std::string> read = {"gif-delays"};
    for (int delay : delays) {
        TestImage image{8, 6, 4, std::vector<unsigned char>(8 * 6 * 4, 255)};
        for (size_t i = 0; i < image.pixels.size(); i += 4)
            image.pixels[i] = static_cast<unsigned char>(i * 5 + size_t(delay));
        frames.push_back({image, 0, 0, delay, 1});
        read.push_back(std::to_string(delay));
    }
    const std::string input = folder + "\\slides.gif", output = folder + "\\out.gif";
    PutFileBytes(input, GifFile(8, 6, frames, 0, "slides"));
    const HostRun run = Filter(folder, {input, output});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(WicQuery(output, int(i), L"/grctlext/Delay"), std::to_string(delays[i])) << "frame " << i + 1;
    ReadBackNatively(output, read);
}

// The orientation as the output holds it: a tag of a TIFF page, EXIF data
// in a JPEG or a PNG; 0 when it holds none.
int OutputOrientation(const std::string& path, const std::string& extension)
{
    if (extension == ".tif") {
        const std::string value = WicQuery(path, 0, L"/ifd/{ushort=274}");
        return value.empty() ? 0 : std::stoi(value);
    }
    const std::string file = FileText(path);
    if (extension == ".png") {
        for (const PngChunk& chunk : PngChunks(file))
            if (chunk.type == "eXIf")
                return ExifOrientation(chunk.data);
        return 0;
    }
    for (const JpegSegment& segment : JpegSegments(file))
        if (segment.marker == 0xE1 && segment.payload.compare(0, 6, Literal("Exif\0\0")) == 0)
            return ExifOrientation(segment.payload.substr(6));
    return 0;
}

// Orientation 1 is the pixels as they are stored, so nothing is lost where
// an output holds no orientation; 2 to 8 turn or mirror the picture, which
// such an output loses, and says so.
TEST(HostCarryEdges, AnOutputWithoutOrientationNamesOnlyATurn)
{
    const std::string folder = FreshFolder("orientation");
    const char* const extensions[] = {".gif", ".bmp", ".png", ".jpg", ".tif"};
    std::vector<std::string> pairs, warnings;
    for (int orientation = 0; orientation <= 8; ++orientation) {
        std::vector<TiffTestField> fields;
        if (orientation != 0)
            fields.push_back({274, 3, 1, TiffShortValue(orientation, 0)});
        const std::string input = folder + "\\o" + std::to_string(orientation) + ".tif";
        PutFileBytes(input, TiffFile({{GradientImage(6, 4), fields}}, 0));
        for (const char* extension : extensions) {
            const std::string output = folder + "\\out" + std::to_string(orientation) + extension;
            pairs.insert(pairs.end(), {input, output});
            const std::string format = extension == std::string(".gif") ? "GIF" : "BMP";
            if (orientation >= 2 && (extension == std::string(".gif") || extension == std::string(".bmp")))
                warnings.push_back("monohost: " + output + ": warning: not kept in the " + format +
                                   " file: the orientation");
        }
    }
    const HostRun run = Filter(folder, pairs);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Lines(run.err), warnings);
    for (int orientation = 0; orientation <= 8; ++orientation) {
        for (const char* extension : {".png", ".jpg", ".tif"}) {
            const std::string output = folder + "\\out" + std::to_string(orientation) + extension;
            EXPECT_EQ(OutputOrientation(output, extension), orientation) << output;
            ReadBackNatively(output,
                             {"exif-tag", "IFD0:Orientation", orientation == 0 ? "" : std::to_string(orientation)});
        }
    }
}

}  // namespace
