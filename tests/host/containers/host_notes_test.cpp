// What the container code tells of a file is a handful of lines whatever the
// file holds: the same note again is counted, and of many notes of one
// kind the first few are named and the rest counted in one line.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "host/containers/metadata_carry.h"
#include "tests/host/support/metadata_files.h"
#include "tests/host/support/test_bytes.h"

namespace {

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The private ancillary chunk types, 26 * 26 * 52 of them, by number: aaAa,
// baAa... (the third letter is upper case in every type a PNG may hold).
const size_t privateTypes = 26 * 26 * 52;

std::string PrivateType(size_t number)
{
    std::string type = "aaAa";
    type[0] = char('a' + number % 26);
    type[1] = char('a' + number / 26 % 26);
    const size_t last = number / 676 % 52;
    type[3] = char(last < 26 ? 'a' + last : 'A' + last - 26);
    return type;
}

struct NotesCase {
    const char* name;
    std::string file;
    ImageContainer container;
    std::vector<std::string> lines;  // exactly these
};

std::vector<NotesCase> NotesCases()
{
    std::vector<PngChunk> distinct, same;
    for (size_t i = 0; i < privateTypes; ++i)
        if (PrivateType(i) != "fdAT")  // APNG's, which has a note of its own
            distinct.push_back({PrivateType(i), ""});
    same.assign(80000, {"prIv", ""});
    // Chunks whose check sum is wrong, spliced in after the image header.
    std::string damaged = PngWith({}), segments;
    for (int i = 0; i < 10; ++i) {
        std::string chunk = PngChunkBytes({"tEXt", Literal("Title\0a title")});
        chunk.back() = char(chunk.back() ^ 1);
        damaged.insert(33 + size_t(i) * chunk.size(), chunk);
    }
    for (size_t i = 0; i < 250000; ++i)
        segments += Literal("\xFF\xE3\x00\x02");
    const std::string jpeg = "\xFF\xD8" + segments + Literal("\xFF\xDA\x00\x02 scan \xFF\xD9");
    std::vector<TiffTestField> fields;
    for (int tag = 60000; tag < 63000; ++tag)
        fields.push_back({tag, 1, 1, "x"});
    const std::string tiff = TiffFile({{TestImage{2, 2, 3, std::vector<unsigned char>(12, 9)}, fields}}, 0);
    const size_t first = 33, chunk = 25;  // where the first damaged chunk is, and each one's size
    std::vector<std::string> damagedLines;
    for (size_t i = 0; i < 4; ++i)
        damagedLines.push_back("the PNG's tEXt chunk at byte " + std::to_string(first + i * chunk) +
                               " is damaged and is not kept");
    damagedLines.push_back("6 more damaged PNG chunks are not kept");
    return {
        {"35,151 chunks of as many types", PngWith(distinct), ContainerPng,
         {"PNG chunk aaAa is not kept", "PNG chunk baAa is not kept", "PNG chunk caAa is not kept",
          "PNG chunk daAa is not kept", "35,147 more PNG chunks of other types are not kept"}},
        {"80,000 chunks of one type", PngWith(same), ContainerPng, {"80,000 PNG chunks prIv are not kept"}},
        {"damaged chunks", damaged, ContainerPng, damagedLines},
        {"250,000 empty APP3 segments", jpeg, ContainerJpeg, {"250,000 JPEG segments APP3 are not kept"}},
        {"3,000 TIFF fields of other tags", tiff, ContainerTiff,
         {"TIFF fields not kept: 60000, 60001, 60002, 60003, 60004, 60005, 60006, 60007 and 2,992 more"}},
    };
}

TEST(HostNotes, AnyFileGivesAHandfulOfLines)
{
    for (const NotesCase& c : NotesCases()) {
        std::vector<std::string> notes;
        ImageMetadata metadata;
        const auto start = std::chrono::steady_clock::now();
        ReadImageMetadata(Span(c.file), c.container, 1, &metadata, &notes);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(Joined(notes), Joined(c.lines)) << c.name;
        printf("%s (%zu bytes): read in %.3f s\n", c.name, c.file.size(), seconds);
    }
}

}  // namespace
