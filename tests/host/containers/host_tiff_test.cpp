// TIFF directories as the host reads and writes them: each tag once, the
// first, in ascending order, never more entries than the 16-bit count holds;
// the fields baseline TIFF requires, the resolution as it stood; and the cap
// on what one image carries. Natively under the sanitizers, read back by the
// tests' own container code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/containers/metadata_cap.h"
#include "host/containers/metadata_carry.h"
#include "host/containers/tiff_ifd.h"
#include "tests/host/support/metadata_files.h"
#include "tests/host/support/test_bytes.h"

namespace {

// Copies the string at its full length and adds no terminator, so embedded NULs survive. A plain
// literal would end at its first NUL on becoming a string, which is why values with padding or
// terminators are passed with an explicit size, as in std::string("Make\0\0", 6).
Bytes Value(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Tags run down from count - 1 to 0, so reading them back in ascending order proves that the
// writer sorted them: DistinctTags(3) gives 2, 1, 0. Each value is two bytes, which fits inside
// its entry, so the number of entries is the limit under test and not the room for values.
std::vector<TiffWriteEntry> DistinctTags(size_t count)
{
    std::vector<TiffWriteEntry> entries;
    for (size_t i = 0; i < count; ++i)
        entries.push_back(TiffWriteEntry{uint32_t(count - 1 - i), TiffShort, 1, Value(std::string(2, char(i)))});
    return entries;
}

// One list of entries and what must come of it. With written at 0, AppendTiffIfd has to return 0
// and leave the file as it was, and the remaining expectations are not looked at. tags and values
// stand in the order read back, ascending by tag, not in the order of entries.
struct AppendCase {
    const char* name;
    std::vector<TiffWriteEntry> entries;
    int written;
    std::vector<int> tags;        // as read back; empty: any, checked by count
    size_t count;                 // entries read back
    std::vector<std::string> values;  // of the first entries read back, when given
};

std::vector<AppendCase> AppendCases()
{
    // Tag 7 is already among the distinct ones, so this list is one entry too long until the
    // repeat is dropped. A writer that compared the length with the limit before dropping repeats
    // would refuse it, whereas the list with one more distinct tag must be refused.
    std::vector<TiffWriteEntry> limitRepeated = DistinctTags(tiffIfdEntriesMost);
    limitRepeated.push_back(TiffWriteEntry{7, TiffShort, 1, Value("zz")});
    return {
        {"in any order", {{300, TiffShort, 1, Value("ab")}, {256, TiffShort, 1, Value("cd")},
                          {271, TiffAscii, 6, Value(std::string("Make\0\0", 6))}},
         1, {256, 271, 300}, 3, {"cd", std::string("Make\0\0", 6), "ab"}},
        {"a tag twice: the first", {{271, TiffAscii, 6, Value(std::string("first\0", 6))},
                                    {256, TiffShort, 1, Value("cd")},
                                    {271, TiffAscii, 7, Value(std::string("second\0", 7))}},
         1, {256, 271}, 2, {"cd", std::string("first\0", 6)}},
        {"the most a directory holds", DistinctTags(tiffIfdEntriesMost), 1, {}, tiffIfdEntriesMost, {}},
        {"one more than that", DistinctTags(tiffIfdEntriesMost + 1), 0, {}, 0, {}},
        {"more than that, repeats left out", limitRepeated, 1, {}, tiffIfdEntriesMost, {}},
    };
}

TEST(HostTiff, DirectoriesHoldEachTagOnceInOrder)
{
    for (int big : {0, 1}) {
        for (const AppendCase& c : AppendCases()) {
            const std::string label = std::string(c.name) + (big ? ", big-endian" : "");
            const std::string header = big ? std::string("MM\0*\0\0\0\x08", 8) : std::string("II*\0\x08\0\0\0", 8);
            Bytes file(header.begin(), header.end());
            file.push_back(0x55);  // an odd length: the directory starts at the next word
            const Bytes before = file;
            size_t nextAt = 0;
            // The next link 0x12345678 has four different bytes, so a link written in the wrong
            // byte order would read back as another number. The header's own link still says 8
            // afterwards; the directory is found through the returned offset.
            const uint32_t at = AppendTiffIfd(&file, big, c.entries, 0x12345678, &nextAt);
            // 0 can stand for failure because the header occupies the start of the file, so no
            // directory is ever placed there.
            if (!c.written) {
                EXPECT_EQ(at, 0u) << label;
                EXPECT_TRUE(file == before) << label << ": the file was changed";
                continue;
            }
            // Eight header bytes and the odd one make nine, so one byte of padding brings the
            // directory to offset 10.
            ASSERT_EQ(at, 10u) << label;
            TiffTestDirectory read;
            ASSERT_TRUE(ReadTiffTestDirectory(Text(file), at, &read)) << label;
            // Ends the test on a wrong count, because the loops below index the entries read by
            // the positions of the expected ones.
            ASSERT_EQ(read.entries.size(), c.count) << label;
            EXPECT_EQ(read.next, 0x12345678u) << label;
            // The link follows the two-byte count and twelve bytes an entry: three entries put it
            // at 10 + 2 + 36 = 48.
            EXPECT_EQ(nextAt, at + 2 + c.count * 12) << label;
            // The comparison is strict, so it catches a tag written twice as well as one out of
            // order.
            for (size_t i = 1; i < read.entries.size(); ++i)
                ASSERT_LT(read.entries[i - 1].field.tag, read.entries[i].field.tag) << label << ", entry " << i;
            for (size_t i = 0; i < c.tags.size(); ++i)
                EXPECT_EQ(read.entries[i].field.tag, c.tags[i]) << label << ", entry " << i;
            for (size_t i = 0; i < c.values.size(); ++i)
                EXPECT_EQ(read.entries[i].field.value, c.values[i]) << label << ", entry " << i;
            // Values of more than four bytes follow the directory, each at a word.
            for (const TiffTestEntry& entry : read.entries) {
                // A valueAt of 0 marks a value held in the entry itself, which has no place of its
                // own to check. Otherwise the value has to start past the four-byte link: with
                // three entries the link is at 48, so 52 is the first offset allowed.
                if (entry.valueAt != 0) {
                    EXPECT_TRUE(entry.valueAt >= nextAt + 4 && entry.valueAt % 2 == 0)
                        << label << ": tag " << entry.field.tag << " at " << entry.valueAt;
                }
            }
        }
    }
}

// An entry with valueAt set refers to bytes that are already in the file, so the writer points at
// them and appends no second copy. Here the twelve bytes follow the header at offset 8.
TEST(HostTiff, AValueTheCallerPlacedStaysWhereItIs)
{
    const std::string placed = "twelve bytes";
    Bytes file = Value(std::string("II*\0\x08\0\0\0", 8) + placed);
    TiffWriteEntry entry = {37500, TiffUndefined, uint32_t(placed.size()), Value(placed)};
    entry.valueAt = 8;
    const uint32_t at = AppendTiffIfd(&file, 0, {entry, {305, TiffAscii, 6, Value(std::string("ZQ 1\0\0", 6))}}, 0);
    ASSERT_EQ(at, 20u);
    // 20 + 2 + 24 + 4 + 6 = 56 bytes: count, two entries, link and the six bytes of tag 305.
    // Appending the placed value again would give 68.
    EXPECT_EQ(file.size(), size_t(at) + 2 + 2 * 12 + 4 + 6) << "only the other value is added";
    TiffTestDirectory read;
    ASSERT_TRUE(ReadTiffTestDirectory(Text(file), at, &read));
    ASSERT_EQ(read.entries.size(), 2u);
    // The placed entry was passed first but comes second, since 305 sorts before 37500.
    EXPECT_EQ(read.entries[1].valueAt, 8u);
    EXPECT_EQ(read.entries[1].field.value, placed);
}

// A TIFF's reader leaves out an entry whose value lies outside the file,
// when asked, and names it; the strict reader refuses the directory.
TEST(HostTiff, EntriesOutsideAreListed)
{
    std::string tiff = std::string("II*\0\x08\0\0\0", 8) +
                       TiffDirectoryBytes(8,
                                          {{271, 2, 10, std::string("ZQ Camera\0", 10)},
                                           {272, 2, 7, std::string("ZQ-100\0", 7)},
                                           {330, 13, 1, std::string("\x08\0\0\0", 4)},
                                           {50000, 99, 3, "abc"}},
                                          0, 0);
    // An entry is tag (2 bytes), type (2), count (4) and then the value or its offset, so the
    // first entry's offset field is at 8 + 2 + 8 = 18. It becomes 65535, far past the end of this
    // short file, while the other three entries stay as they were.
    tiff.replace(8 + 2 + 8, 4, std::string("\xFF\xFF\0\0", 4));  // Make's value
    const ByteSpan file = {reinterpret_cast<const uint8_t*>(tiff.data()), tiff.size()};
    TiffIfd ifd;
    std::vector<uint32_t> outside;
    ASSERT_TRUE(ReadTiffIfdEntries(file, 0, 8, &ifd, &outside));
    EXPECT_EQ(outside, std::vector<uint32_t>{271});
    // Dropping tag 271 moves the rest up by one, so index 0 is now 272. The entry of unknown type
    // 99 stays in the list, with an empty value, and is not reported as outside.
    ASSERT_EQ(ifd.entries.size(), 3u);
    EXPECT_EQ(ifd.entries[0].tag, 272u);
    EXPECT_EQ(ifd.entries[1].value.size, 4u) << "an IFD offset is four bytes";
    EXPECT_EQ(ifd.entries[2].value.size, 0u) << "an unknown type has no value this code can size";
    EXPECT_FALSE(ReadTiffIfd(file, 0, 8, &ifd));
    // The result is a position in the file and counts the entry that the lenient reader dropped:
    // 330 is the third entry on disk, at 8 + 2 + 24 = 34, although it is second in ifd. A tag the
    // directory lacks gives 0.
    EXPECT_EQ(TiffEntryAt(file, 0, 8, 330), size_t(8 + 2 + 2 * 12));
    EXPECT_EQ(TiffEntryAt(file, 0, 8, 305), 0u);
}

// A TIFF of one-pixel RGB pages, each directory the baseline's fields and
// then the page's own as given, repeats and all; without RowsPerStrip
// unless asked, as an encoder may leave it out.
std::string PagesTiff(const std::vector<std::vector<TiffTestField>>& pages, int big, int rows)
{
    // The link to the first directory starts as 0 and is filled in once that directory's place is
    // known. link remembers where the next such four bytes are.
    std::string tiff = std::string(big ? "MM\0*" : "II*\0", 4) + TiffLongValue(0, big);
    size_t link = 4;
    for (const std::vector<TiffTestField>& extra : pages) {
        const size_t pixelsAt = tiff.size();
        // Three samples and one byte of padding, which keeps the length added here even. Only the
        // three are counted in tag 279 below.
        tiff += std::string("\x10\x20\x30\0", 4);
        std::vector<TiffTestField> fields = {
            {256, 3, 1, TiffShortValue(1, big)}, {257, 3, 1, TiffShortValue(1, big)},
            {258, 3, 3, TiffShortValue(8, big) + TiffShortValue(8, big) + TiffShortValue(8, big)},
            {259, 3, 1, TiffShortValue(1, big)}, {262, 3, 1, TiffShortValue(2, big)},
            {273, 4, 1, TiffLongValue(unsigned(pixelsAt), big)}, {277, 3, 1, TiffShortValue(3, big)},
            {279, 4, 1, TiffLongValue(3, big)}, {284, 3, 1, TiffShortValue(1, big)}};
        if (rows)
            fields.push_back({278, 3, 1, TiffShortValue(1, big)});
        // The page's own fields go in after the nine fixed ones and RowsPerStrip, unsorted and
        // unchecked. With rows set, the first of them is therefore fields[10], which the test of
        // the encoder's entries relies on to find its place.
        fields.insert(fields.end(), extra.begin(), extra.end());
        const size_t at = tiff.size();
        // Each directory is written with a next link of 0, and the link before it is patched to
        // lead here, so the last page ends the chain. In a file with rows set and no extra fields,
        // the first pixels are at 8, the directory at 12 and its link at 12 + 2 + 120 = 134.
        tiff.replace(link, 4, TiffLongValue(unsigned(at), big));
        tiff += TiffDirectoryBytes(at, fields, 0, big);
        link = at + 2 + fields.size() * 12;
    }
    return tiff;
}

// The container is recognised from the file's own bytes, so the same helper serves the TIFF tests
// and the JPEG one. notes receives what the reader reports as left out.
ImageMetadata Read(const std::string& file, size_t pages, std::vector<std::string>* notes)
{
    ImageMetadata metadata;
    ReadImageMetadata(Span(file), ContainerBySignature(Span(file)), pages, &metadata, notes);
    return metadata;
}

// Each page's directory of a TIFF, read back by the tests' own code.
std::vector<TiffTestDirectory> Directories(const std::string& tiff, std::string* problem)
{
    std::vector<TiffTestDirectory> directories;
    // The walk starts from the link at offset 4 and ends at a link of 0. The limit of 100
    // directories makes it end also when a broken file's links form a loop.
    for (unsigned at = TiffTestNumber(tiff, 4, 4, TiffTestBigEndian(tiff)); at != 0 && directories.size() < 100;) {
        TiffTestDirectory directory;
        // problem is written only when something is wrong, so callers pass an empty string and
        // compare it with "" afterwards. An unreadable directory ends the walk with those read so
        // far; tags out of order are noted but the walk goes on, and a later problem replaces an
        // earlier one.
        if (!ReadTiffTestDirectory(tiff, at, &directory)) {
            *problem = "the directory at " + std::to_string(at) + " does not read";
            break;
        }
        for (size_t i = 1; i < directory.entries.size(); ++i)
            if (directory.entries[i].field.tag <= directory.entries[i - 1].field.tag)
                *problem = "tag " + std::to_string(directory.entries[i].field.tag) + " after " +
                           std::to_string(directory.entries[i - 1].field.tag);
        directories.push_back(directory);
        at = directory.next;
    }
    return directories;
}

// Puts metadata into a file as an encoder left it and returns the result. pages has to match the
// number of directories in encoded, as one EncodedPage is passed for each. A failure is recorded
// without ending the test, so the caller's own checks still run on the returned bytes.
std::string Spliced(const ImageMetadata& metadata, const std::string& encoded, size_t pages,
                    std::vector<std::string>* notKept)
{
    Bytes spliced;
    EXPECT_TRUE(CarryMetadata(metadata, ContainerTiff, std::vector<EncodedPage>(pages, EncodedPage{1, 1, -1}),
                              Span(encoded), &spliced, notKept));
    return Text(spliced);
}

TEST(HostTiff, ARepeatedFieldIsKeptOnceTheFirst)
{
    for (int big : {0, 1}) {
        const std::string tiff = PagesTiff({{{274, 3, 1, TiffShortValue(3, big)}, TiffAsciiField(270, "first"),
                                             {274, 3, 1, TiffShortValue(8, big)}, TiffAsciiField(270, "second"),
                                             TiffAsciiField(270, "third")},
                                            {TiffAsciiField(271, "a"), TiffAsciiField(271, "b")}},
                                           big, 1);
        std::vector<std::string> notes, notKept;
        const ImageMetadata metadata = Read(tiff, 2, &notes);
        // One extra 274, two extra 270 and, on the second page, one extra 271 make 4. Repeats are
        // told apart page by page but reported in a single note for the image.
        EXPECT_EQ(Joined(notes), "4 repeated TIFF fields are not kept, only the first of each tag on a page\n") << big;
        EXPECT_EQ(metadata.pages[0].orientation, 3) << big;
        // The orientation has a member of its own, so the description is the one field left in
        // tiffFields.
        ASSERT_EQ(metadata.pages[0].tiffFields.size(), 1u) << big;
        EXPECT_EQ(Text(metadata.pages[0].tiffFields[0].value), Literal("first\0")) << big;
        ASSERT_EQ(metadata.pages[1].tiffFields.size(), 1u) << big;
        EXPECT_EQ(Text(metadata.pages[1].tiffFields[0].value), Literal("a\0")) << big;

        // Written into the encoder's file: once each, in order.
        std::string problem;
        // The encoder's file has none of these tags, so whatever is found below came from
        // metadata. Directories also reports a tag that is repeated or out of order, which the
        // empty problem rules out.
        const std::vector<TiffTestDirectory> pages = Directories(Spliced(metadata, PagesTiff({{}, {}}, big, 1), 2, &notKept), &problem);
        EXPECT_EQ(problem, "") << big;
        ASSERT_EQ(pages.size(), 2u) << big;
        ASSERT_NE(FindTiffTestEntry(pages[0], 270), nullptr) << big;
        EXPECT_EQ(FindTiffTestEntry(pages[0], 270)->field.value, Literal("first\0")) << big;
        EXPECT_EQ(TiffTestNumber(FindTiffTestEntry(pages[0], 274)->field.value, 0, 2, big), 3u) << big;
        ASSERT_NE(FindTiffTestEntry(pages[1], 271), nullptr) << big;
        EXPECT_EQ(FindTiffTestEntry(pages[1], 271)->field.value, Literal("a\0")) << big;
    }
}

struct CapCase {
    const char* name;
    int tag;
    int type;
    std::string value;  // every page points at the same bytes
};

TEST(HostTiff, PagesCarryNoMoreThanTheCap)
{
    // With the 32 MiB that the expected note names, most is 32: pages 0 to 31 keep their value and
    // pages 32 to 39 carry none. Each value is exactly 1 MiB, so the 32nd fills the cap to the
    // last byte and must still be kept.
    const size_t pages = 40, most = carriedMetadataMost >> 20;  // 1 MiB a page
    const CapCase cases[] = {
        {"a description", 270, 2, std::string((1 << 20) - 1, 'd') + '\0'},
        {"a colour profile", 34675, 7, TestProfile(1 << 20, 3)},
    };
    for (const CapCase& c : cases) {
        // Every page's entry names the value at the end of the file.
        const auto made = [&](size_t valueAt) {
            // The field's count is the size of the whole value while its four bytes are an offset,
            // so each page costs one entry and no copy of the value.
            return PagesTiff(std::vector<std::vector<TiffTestField>>(
                                 pages, {{c.tag, c.type, int(c.value.size()), TiffLongValue(unsigned(valueAt), 0)}}),
                             0, 1);
        };
        // Built twice: the first pass, with offset 0, only measures the file. The offset takes
        // four bytes whatever its number, so the second pass has the same length and the value
        // appended after it lies exactly where the entries point.
        const std::string tiff = made(made(0).size()) + c.value;
        // The file stays under 2 MiB although its pages name 40 MiB between them. The cap
        // therefore has to count what each page carries; a limit on the size of the input would
        // not notice.
        ASSERT_LT(tiff.size(), size_t(2) << 20) << c.name;

        std::vector<std::string> notes, notKept;
        const ImageMetadata metadata = Read(tiff, pages, &notes);
        EXPECT_EQ(Joined(notes), "metadata past 32 MiB for one image is not kept\n") << c.name;
        EXPECT_LE(CarriedMetadataBytes(metadata), carriedMetadataMost) << c.name;
        for (size_t page = 0; page < pages; ++page) {
            const PageMetadata& read = metadata.pages[page];
            // A profile is kept in the page's profile member and a description among its
            // tiffFields, so the case's tag decides where to look. An empty list counts as nothing
            // kept.
            const std::string kept = c.tag == 34675 ? Text(read.profile)
                                                    : read.tiffFields.empty() ? "" : Text(read.tiffFields[0].value);
            EXPECT_EQ(kept.size(), page < most ? c.value.size() : 0u) << c.name << ", page " << page + 1;
        }
        const std::string spliced = Spliced(metadata, PagesTiff(std::vector<std::vector<TiffTestField>>(pages), 0, 1),
                                            pages, &notKept);
        // The margin of 1 MiB leaves room for the pixels and directories of 40 tiny pages. Writing
        // even one value beyond the cap would use it up.
        EXPECT_LT(spliced.size(), carriedMetadataMost + (1 << 20)) << c.name;
    }
}

// The cap holds for every container: a JPEG of comments past it keeps the
// first that fit, in their order.
TEST(HostTiff, JpegSegmentsPastTheCapAreDropped)
{
    std::string jpeg = "\xFF\xD8";
    // A comment of 65533 bytes takes 65537 with its two marker bytes and two length bytes, and its
    // length field then holds 65535, the largest it can. At 32 MiB, 511 such segments fit
    // (33489407 bytes) and a 512th would pass 33554432, so ten more than fit are written.
    const size_t segments = carriedMetadataMost / 65537 + 10;
    for (size_t i = 0; i < segments; ++i)
        jpeg += JpegSegmentBytes({0xFE, std::string(65533, char('a' + i % 26))});
    jpeg += std::string("\xFF\xDA\x00\x02\x00\xFF\xD9", 7);
    std::vector<std::string> notes;
    const ImageMetadata metadata = Read(jpeg, 1, &notes);
    EXPECT_EQ(Joined(notes), "metadata past 32 MiB for one image is not kept\n");
    ASSERT_EQ(metadata.jpegSegments.size(), carriedMetadataMost / 65537);
    // Segments are kept with marker and length, so index 4 is the first byte of the comment. The
    // letters follow the segment's number, modulo 26, which shows a segment dropped from the
    // middle or moved.
    for (size_t i = 0; i < metadata.jpegSegments.size(); ++i)
        ASSERT_EQ(metadata.jpegSegments[i][4], uint8_t('a' + i % 26)) << "segment " << i;
    EXPECT_LE(CarriedMetadataBytes(metadata), carriedMetadataMost);
}

// want has five numbers: 300/1 by 300/1 without a unit is {300, 1, 300, 1, 0}. The 0 says that tag
// 296 must be absent, not that it is written as 0.
struct ResolutionCase {
    const char* name;
    int big;
    std::vector<TiffTestField> fields;
    std::vector<unsigned> want;  // XResolution and YResolution as numerator, denominator; then the unit, 0: none given
};

TEST(HostTiff, TheResolutionIsWrittenAsItStood)
{
    // big has to be the same as the case's own, because the bytes are laid down here and PagesTiff
    // does not swap them.
    auto rational = [](int tag, unsigned numerator, unsigned denominator, int big) {
        return TiffTestField{tag, 5, 1, TiffLongValue(numerator, big) + TiffLongValue(denominator, big)};
    };
    auto unit = [](unsigned value, int big) { return TiffTestField{296, 3, 1, TiffShortValue(value, big)}; };
    // A resolution is carried whole or not at all. If a part is missing or invalid, 96 by 96 per
    // inch is written, even where the other parts were good: a denominator of 0 in X also discards
    // a sound Y, and a unit of centimetres alone is not joined to the default numbers. Fractions
    // are not reduced, so 5906/50 stays as it is, and an absent unit stays absent.
    const ResolutionCase cases[] = {
        {"no unit", 0, {rational(282, 3, 1, 0), rational(283, 2, 1, 0), unit(1, 0)}, {3, 1, 2, 1, 1}},
        {"centimetres", 1, {rational(282, 11811, 100, 1), rational(283, 5906, 50, 1), unit(3, 1)},
         {11811, 100, 5906, 50, 3}},
        {"inches, the unit left to the default", 0, {rational(282, 300, 1, 0), rational(283, 300, 1, 0)},
         {300, 1, 300, 1, 0}},
        {"inches", 1, {rational(282, 72, 1, 1), rational(283, 96, 1, 1), unit(2, 1)}, {72, 1, 96, 1, 2}},
        {"none", 0, {}, {96, 1, 96, 1, 2}},
        {"a unit alone", 1, {unit(3, 1)}, {96, 1, 96, 1, 2}},
        {"a denominator of 0", 0, {rational(282, 300, 0, 0), rational(283, 300, 1, 0), unit(2, 0)},
         {96, 1, 96, 1, 2}},
        {"a unit out of range", 0, {rational(282, 300, 1, 0), rational(283, 300, 1, 0), unit(4, 0)},
         {96, 1, 96, 1, 2}},
    };
    for (const ResolutionCase& c : cases) {
        std::vector<std::string> notes, notKept;
        const ImageMetadata metadata = Read(PagesTiff({c.fields}, c.big, 1), 1, &notes);
        // An unusable resolution is replaced without a note, so notes is empty for the invalid
        // cases too.
        EXPECT_EQ(Joined(notes), "") << c.name;
        std::string problem;
        const std::vector<TiffTestDirectory> pages = Directories(Spliced(metadata, PagesTiff({{}}, c.big, 1), 1, &notKept), &problem);
        EXPECT_EQ(problem, "") << c.name;
        ASSERT_EQ(pages.size(), 1u) << c.name;
        const TiffTestEntry* x = FindTiffTestEntry(pages[0], 282);
        const TiffTestEntry* y = FindTiffTestEntry(pages[0], 283);
        const TiffTestEntry* unitEntry = FindTiffTestEntry(pages[0], 296);
        ASSERT_TRUE(x != nullptr && y != nullptr) << c.name;
        // All numbers are compared in one vector, so a failure prints the whole resolution. A
        // missing unit entry is turned into the 0 that want uses for it.
        const std::vector<unsigned> got = {
            TiffTestNumber(x->field.value, 0, 4, c.big), TiffTestNumber(x->field.value, 4, 4, c.big),
            TiffTestNumber(y->field.value, 0, 4, c.big), TiffTestNumber(y->field.value, 4, 4, c.big),
            unitEntry == nullptr ? 0 : TiffTestNumber(unitEntry->field.value, 0, 2, c.big)};
        EXPECT_EQ(got, c.want) << c.name;
    }
}

TEST(HostTiff, TheFieldsBaselineTiffRequiresAreWritten)
{
    for (int big : {0, 1}) {
        // As an encoder without RowsPerStrip or a resolution writes it.
        const std::string encoded = PagesTiff({{}, {}}, big, 0);
        // Metadata from another container, with nothing in it to carry: what is added below can
        // only come from the writer's own defaults.
        ImageMetadata none = {};
        none.container = ContainerPng;
        none.pages.resize(2);
        std::vector<std::string> notKept;
        const std::string spliced = Spliced(none, encoded, 2, &notKept);
        EXPECT_EQ(Joined(notKept), "") << big;
        // The new directories go after the encoder's bytes, and the header's link is what leads to
        // them. The comparison starts at 8 because bytes 4 to 7, that link, have to change; pixel
        // offsets stay valid since nothing behind them moves.
        EXPECT_EQ(spliced.substr(8, encoded.size() - 8), encoded.substr(8)) << big << ": the encoder's bytes stay";
        std::string problem;
        const std::vector<TiffTestDirectory> pages = Directories(spliced, &problem);
        EXPECT_EQ(problem, "") << big;
        ASSERT_EQ(pages.size(), 2u) << big;
        for (const TiffTestDirectory& page : pages) {
            for (int tag : {278, 282, 283, 296})
                EXPECT_NE(FindTiffTestEntry(page, tag), nullptr) << big << ": tag " << tag;
            if (FindTiffTestEntry(page, 278) != nullptr) {
                // RowsPerStrip has to equal ImageLength, tag 257, because the page's pixels are
                // one strip. The raw bytes are compared, so both must also have the same type.
                EXPECT_EQ(FindTiffTestEntry(page, 278)->field.value, FindTiffTestEntry(page, 257)->field.value) << big << ": a single strip";
            }
        }

        // An encoder's file that has them all, with nothing to add, stays as it was.
        const std::string whole =
            PagesTiff({{{282, 5, 1, TiffLongValue(72, big) + TiffLongValue(1, big)},
                        {283, 5, 1, TiffLongValue(72, big) + TiffLongValue(1, big)}, {296, 3, 1, TiffShortValue(2, big)}}},
                      big, 1);
        // metadata has to describe as many pages as the file now has, which is one.
        none.pages.resize(1);
        EXPECT_EQ(Spliced(none, whole, 1, &notKept), whole) << big;
    }
}

TEST(HostTiff, TheEncodersEntriesAreCopiedOrNamed)
{
    // The pointer is first written as 0, since the child directory's place is known only once the
    // main file is complete, and is patched afterwards.
    for (int big : {0, 1}) {
        // A SubIFDs entry of type IFD, pointing at a directory of the file.
        std::string encoded = PagesTiff({{{330, 13, 1, TiffLongValue(0, big)}, {50001, 99, 1, "x"}}}, big, 1);
        const size_t subAt = encoded.size();
        encoded += TiffDirectoryBytes(subAt, {{256, 3, 1, TiffShortValue(1, big)}}, 0, big);
        // Ten entries come before tag 330, the nine fixed ones and RowsPerStrip, so it starts at
        // 12 + 2 + 120 = 134. The assertion that follows guards this sum against a change in
        // PagesTiff.
        const size_t entryAt = TiffTestNumber(encoded, 4, 4, big) + 2 + 10 * 12;
        ASSERT_EQ(TiffTestNumber(encoded, entryAt, 2, big), 330u);
        encoded.replace(entryAt + 8, 4, TiffLongValue(unsigned(subAt), big));

        ImageMetadata one = {};
        one.container = ContainerTiff;
        one.pages.resize(1);
        // The encoder's file has neither an orientation nor a resolution, so its directory must be
        // written anew and its entries copied. A file with nothing to add would come back
        // unchanged and test none of this.
        one.pages[0].orientation = 6;
        std::vector<std::string> notKept;
        const std::string spliced = Spliced(one, encoded, 1, &notKept);
        // The size of a value of unknown type cannot be told, so the entry is left out and its tag
        // named. Type 13 is known and has to pass without a note.
        EXPECT_EQ(Joined(notKept), "the encoder's TIFF fields of types this program does not know (tag 50001)\n")
            << big;
        std::string problem;
        const std::vector<TiffTestDirectory> pages = Directories(spliced, &problem);
        EXPECT_EQ(problem, "") << big;
        ASSERT_EQ(pages.size(), 1u) << big;
        EXPECT_EQ(FindTiffTestEntry(pages[0], 50001), nullptr) << big;
        const TiffTestEntry* subIfds = FindTiffTestEntry(pages[0], 330);
        ASSERT_NE(subIfds, nullptr) << big;
        // The pointer may be copied as it is because the encoder's bytes keep their places, so the
        // child directory is still readable at the same offset.
        EXPECT_EQ(TiffTestNumber(subIfds->field.value, 0, 4, big), subAt) << big << ": the offset as it was";
        TiffTestDirectory child;
        EXPECT_TRUE(ReadTiffTestDirectory(spliced, subAt, &child)) << big;
    }
}

}  // namespace
