// EXIF data made anew from what a camera's (or a hostile) file holds: the
// first, EXIF, GPS and interoperability directories come through with their
// values, and nothing else does: no thumbnail, no preview wherever it sits,
// no damaged or repeated entry. Natively under the sanitizers and under Wine,
// on EXIF data laid out by the test itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "host/containers/exif.h"
#include "tests/host/support/metadata_files.h"
#include "tests/host/support/test_bytes.h"

namespace {

// A rational is two 32-bit numbers, eight bytes, so it cannot sit in an entry's four-byte value
// field and is reached by an offset. Rational(282, 72, 1, 0) gives 48 00 00 00 01 00 00 00.
TiffTestField Rational(int tag, unsigned numerator, unsigned denominator, int bigEndian)
{
    return TiffTestField{tag, 5, 1, TiffLongValue(numerator, bigEndian) + TiffLongValue(denominator, bigEndian)};
}

// 73 bytes: the start marker, a quantisation table whose length 0x43 = 67 covers itself (2), one
// byte and 64 values, and the end marker. The zeros inside would end a std::string made from a
// plain C string. Its filler differs from that of preview, so a search for one cannot match the
// other.
const std::string thumbnail = Literal("\xFF\xD8\xFF\xDB\x00\x43\x00") + std::string(64, '\x11') + "\xFF\xD9";
const std::string preview = Literal("\xFF\xD8\xFF\xE0\x00\x10JFIF\0") + std::string(90, '\x22') + "\xFF\xD9";

// A camera's EXIF data: its make, model, orientation and resolution; the
// camera settings and dates with a maker note; the interoperability index;
// the place; and a thumbnail in the second directory. Each part as asked.
struct Camera {
    // The constructor encodes the field values in this order and Bytes() lays out the data in it,
    // so it must not change once the camera is made.
    int bigEndian = 0;
    // A value such as "@exif" names the part it points to, by the name that Parts() or extra gives
    // that part.
    std::vector<TiffTestField> first, exif, gps;
    std::string makerNote;  // "" for none
    // When 0, the second directory, the thumbnail and the link to them are left out together.
    int thumbnailDirectory = 1;
    // Laid out after the camera's own parts, for a field added by a test to point to.
    std::vector<ExifPart> extra;

    explicit Camera(int big) : bigEndian(big)
    {
        // Order matters here. Tests patch 271 as the first entry and 283 as the fifth, and reach
        // 34853 through first.back(). The orientation of 6 and the resolution with its unit are
        // what the tests expect RebuildExif to report.
        first = {TiffAsciiField(271, "ZQ Camera"), TiffAsciiField(272, "ZQ-100"), {274, 3, 1, TiffShortValue(6, big)},
                 Rational(282, 72, 1, big),    Rational(283, 72, 1, big), {296, 3, 1, TiffShortValue(2, big)},
                 TiffAsciiField(306, "2024:05:06 07:08:09"), {34665, 4, 1, "@exif"}, {34853, 4, 1, "@gps"}};
        exif = {Rational(33434, 1, 125, big), TiffAsciiField(36867, "2024:05:06 07:08:09"), {36864, 7, 4, "0232"},
                {40965, 4, 1, "@interoperability"}};
        // The latitude is three rationals, 51/1, 30/1 and 0/1: one entry with a count of 3 and 24
        // bytes of value.
        gps = {{0, 1, 4, Literal("\x02\x03\0\0")}, TiffAsciiField(1, "N"),
               {2, 5, 3, TiffLongValue(51, big) + TiffLongValue(1, big) + TiffLongValue(30, big) + TiffLongValue(1, big) +
                             TiffLongValue(0, big) + TiffLongValue(1, big)}};
    }

    // Puts the parts together afresh at each call, so a test may copy a camera and change its
    // fields before asking for the bytes.
    std::vector<ExifPart> Parts() const
    {
        // The maker note's entry goes into a copy, so exif itself never lists 37500. Cases that
        // expect the note kept add the tag by With(), and their source fields hold no value for it
        // to be compared with.
        std::vector<TiffTestField> exifFields = exif;
        if (!makerNote.empty())
            exifFields.push_back({37500, 7, int(makerNote.size()), "@makernote"});
        // For a directory, the third item names the directory its link leads to, "" for none. A
        // part without fields gives its bytes through the function in the fourth.
        std::vector<ExifPart> parts = {
            {"first", first, thumbnailDirectory ? "second" : "", nullptr},
            {"exif", exifFields, "", nullptr},
            {"interoperability", {TiffAsciiField(1, "R98"), {2, 7, 4, "0100"}}, "", nullptr},
        };
        // The function holds a pointer to this camera, so the parts must be used while the camera
        // lives, as Bytes() does.
        if (!makerNote.empty())
            parts.push_back({"makernote", {}, "", [this](size_t) { return makerNote; }});
        parts.push_back({"gps", gps, "", nullptr});
        if (thumbnailDirectory) {
            // Compression 6 is JPEG; 513 and 514 give the offset and length of the stream, the
            // usual way for EXIF data to carry its thumbnail.
            parts.push_back({"second",
                             {{259, 3, 1, TiffShortValue(6, bigEndian)}, {513, 4, 1, "@thumbnail"},
                              {514, 4, 1, TiffLongValue(unsigned(thumbnail.size()), bigEndian)}},
                             "",
                             nullptr});
            parts.push_back({"thumbnail", {}, "", [](size_t) { return thumbnail; }});
        }
        parts.insert(parts.end(), extra.begin(), extra.end());
        return parts;
    }

    std::string Bytes() const { return LaidOutExif(Parts(), bigEndian); }
};

// The tags a directory should come out with: rising, each once. The camera's 33434, 36867, 36864,
// 40965 become 33434, 36864, 36867, 40965. Sorting comes first because std::unique drops equal
// neighbours only.
std::vector<int> Tags(const std::vector<TiffTestField>& fields)
{
    std::vector<int> tags;
    for (const TiffTestField& field : fields)
        tags.push_back(field.tag);
    std::sort(tags.begin(), tags.end());
    tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
    return tags;
}

// Takes out the tags in left and keeps the order of the others; a tag in left that is not there
// changes nothing.
std::vector<int> Without(std::vector<int> tags, std::vector<int> left)
{
    tags.erase(std::remove_if(tags.begin(), tags.end(),
                              [&](int tag) { return std::find(left.begin(), left.end(), tag) != left.end(); }),
               tags.end());
    return tags;
}

// Adds a tag in its sorted place, 37500 between 36867 and 40965 for instance. It does not look for
// repeats, so the tag must not be there yet.
std::vector<int> With(std::vector<int> tags, int tag)
{
    tags.push_back(tag);
    std::sort(tags.begin(), tags.end());
    return tags;
}

// The rebuilt data's directories as the tests' own code reads them.
struct Read {
    int bigEndian = 0;
    TiffTestDirectory directories[4];  // first, EXIF, interoperability, GPS
    // Stays 0 for a directory with no link to it. Its entry list is then empty, which is what a
    // case expects where the directory is lost.
    int present[4] = {};
};

// Follows the links from the first directory and checks the form of what it finds. The problem
// must be empty on entry, since the answer at the end is whether it still is; if several faults
// turn up in the entries, the last one is reported.
int ReadBack(const std::string& exif, Read* read, std::string* problem)
{
    read->bigEndian = TiffTestBigEndian(exif);
    if (!ReadTiffTestDirectory(exif, TiffTestNumber(exif, 4, 4, read->bigEndian), &read->directories[0])) {
        *problem = "the first directory does not read";
        return 0;
    }
    read->present[0] = 1;
    // Each row is the directory holding the link, the link's tag and the directory it leads to, as
    // places in Read's arrays. The EXIF directory must be read before the row that looks for 40965
    // in it.
    const int links[][3] = {{0, 34665, 1}, {1, 40965, 2}, {0, 34853, 3}};
    for (const auto& link : links) {
        // A missing link is no problem here. Whether the directory should have been there is
        // decided by the tags the test compares.
        const TiffTestEntry* entry = read->present[link[0]] ? FindTiffTestEntry(read->directories[link[0]], link[1]) : nullptr;
        if (entry == nullptr)
            continue;
        const unsigned at = TiffTestNumber(entry->field.value, 0, 4, read->bigEndian);
        if (!ReadTiffTestDirectory(exif, at, &read->directories[link[2]])) {
            *problem = "directory " + std::to_string(link[2]) + " does not read";
            return 0;
        }
        read->present[link[2]] = 1;
    }
    for (int i = 0; i < 4; ++i) {
        const std::vector<TiffTestEntry>& entries = read->directories[i].entries;
        // Tags must rise strictly, as TIFF asks, so a repeated tag is reported as well as one out
        // of order. Starting at 1 also keeps an empty directory from being indexed.
        for (size_t e = 1; e < entries.size(); ++e)
            if (entries[e].field.tag <= entries[e - 1].field.tag)
                *problem = "directory " + std::to_string(i) + ": tag " + std::to_string(entries[e].field.tag) +
                           " after " + std::to_string(entries[e - 1].field.tag);
        // A link onward would be the way back to a thumbnail directory, so no directory may have
        // one.
        if (read->present[i] && read->directories[i].next != 0)
            *problem = "directory " + std::to_string(i) + " links to another";
    }
    return problem->empty();
}

// Tags in the order they are stored, with no sorting: ReadBack has already required them to rise,
// so they compare directly with a sorted list from Tags().
std::vector<int> ReadTags(const Read& read, int directory)
{
    std::vector<int> tags;
    for (const TiffTestEntry& entry : read.directories[directory].entries)
        tags.push_back(entry.field.tag);
    return tags;
}

// The outer lists follow the order of Read::directories: first, EXIF, interoperability, GPS. The
// test indexes kept with 0 to 3, so it needs four lists, empty ones included; a directory with no
// source fields has its tags compared but not its values.
struct ExifCase {
    const char* name;
    std::string exif;
    std::vector<std::vector<TiffTestField>> source;  // each directory's fields as made, for their values
    std::vector<std::vector<int>> kept;              // the tags of each directory that comes out
    std::vector<const char*> notes;                  // in this order, and no others
    std::vector<std::string> gone;                   // bytes found nowhere in the result
};

// Their values are offsets, which change when the directories are laid out anew, so the test does
// not compare them.
const std::vector<int> pointerTags = {34665, 34853, 40965};

// Lays out the bytes at once, so the camera must have its changes made before the call.
// Interoperability has no source fields because Camera makes them inside Parts().
ExifCase CameraCase(const char* name, const Camera& camera, std::vector<std::vector<int>> kept,
                    std::vector<const char*> notes, std::vector<std::string> gone)
{
    return ExifCase{name, camera.Bytes(), {camera.first, camera.exif, {}, camera.gps}, kept, notes, gone};
}

// A maker note that is a directory whose offsets count from the TIFF
// header, as many cameras write them: its values are right only where it is.
std::string MakerNoteAt(size_t at, int bigEndian)
{
    // Both texts are longer than four bytes, so they lie behind the entries and are reached by
    // offsets counted from the header. These are what break if the note moves.
    const std::vector<TiffTestField> fields = {TiffAsciiField(6, "ZQ Camera's own model"),
                                               TiffAsciiField(9, "the owner's name")};
    return TiffDirectoryBytes(at, fields, 0, bigEndian);
}

std::vector<ExifCase> ExifCases()
{
    std::vector<ExifCase> cases;
    for (int big : {0, 1}) {
        const Camera camera(big);
        const std::vector<int> first = Tags(camera.first), exif = Tags(camera.exif), gps = Tags(camera.gps);
        const std::vector<int> interoperability = {1, 2};
        const char* thumbnailNote = "the EXIF thumbnail, a picture of the image before filtering, is not kept";
        cases.push_back(CameraCase(big ? "camera, big-endian" : "camera, little-endian", camera,
                                   {first, exif, interoperability, gps}, {thumbnailNote}, {thumbnail}));

        Camera noted = camera;
        // Plain text with no JPEG marker in it, so the note must come through.
        noted.makerNote = "ZQ maker note: settings, serial 1234";
        cases.push_back(CameraCase("maker note", noted, {first, With(exif, 37500), interoperability, gps},
                                   {thumbnailNote}, {thumbnail}));

        Camera previewed = camera;
        // The picture stands between two texts, so looking at the start of the value would not
        // find it. The whole note goes, not just the picture.
        previewed.makerNote = "ZQ maker note, preview follows: " + preview + " and settings";
        cases.push_back(CameraCase(
            "maker note holding a preview", previewed, {first, exif, interoperability, gps},
            {thumbnailNote, "the EXIF maker note holds a picture of the image before filtering and is not kept"},
            {thumbnail, preview}));

        // A preview directory inside the maker note, its own TIFF header
        // first, the JPEG's start lost: its quantisation tables give it away.
        Camera directory = camera;
        const std::string headless = preview.substr(2);
        // FF D8 occurs nowhere in this note, so it must be recognised by FF DB and the table
        // length 0x43 = 67. The inner TIFF header comes after four bytes of the maker's own, so it
        // does not start the note either.
        directory.makerNote = std::string("ZQ\0\x02", 4) + std::string(big ? "MM\0*" : "II*\0", 4) +
                              TiffLongValue(8, big) +
                              TiffDirectoryBytes(8, {{513, 4, 1, TiffLongValue(26, big)},
                                                     {514, 4, 1, TiffLongValue(unsigned(headless.size()), big)}},
                                                 0, big) +
                              Literal("\xFF\xDB\x00\x43\x00") + std::string(64, '\x05');
        cases.push_back(CameraCase(
            "maker note holding a preview directory", directory, {first, exif, interoperability, gps},
            {thumbnailNote, "the EXIF maker note holds a picture of the image before filtering and is not kept"},
            {thumbnail}));

        Camera privatePreview = camera;
        // The same picture under another tag is reported by its tag number, where the maker note
        // has a sentence of its own.
        privatePreview.first.push_back({50341, 7, int(preview.size()), preview});
        cases.push_back(CameraCase(
            "preview in an entry of its own", privatePreview, {first, exif, interoperability, gps},
            {thumbnailNote, "EXIF entries that hold a picture of the image before filtering are not kept: tag 50341"},
            {thumbnail, preview}));

        Camera strips = camera;
        // The strip fields lead to the same bytes as the second directory does. Dropping that
        // directory is not enough; the strips must not bring the thumbnail back, and they add no
        // note of their own.
        strips.first.push_back({273, 4, 1, "@thumbnail"});
        strips.first.push_back({279, 4, 1, TiffLongValue(unsigned(thumbnail.size()), big)});
        cases.push_back(CameraCase("strips in the first directory", strips, {first, exif, interoperability, gps},
                                   {thumbnailNote}, {thumbnail}));

        // A TIFF page's directory copied as EXIF data: the fields of its
        // strips go without a word, as a TIFF page's do, and their bytes too.
        Camera page = camera;
        const std::string pixels = "raw pixels of the page, " + std::string(40, '\x33');
        // With no second directory there is no thumbnail to report, so the list of notes must be
        // empty. The pixels hold no JPEG marker: they must go because strip fields point to them.
        page.thumbnailDirectory = 0;
        page.first.push_back({273, 4, 1, "@pixels"});
        page.first.push_back({279, 4, 1, TiffLongValue(unsigned(pixels.size()), big)});
        page.extra.push_back({"pixels", {}, "", [=](size_t) { return pixels; }});
        cases.push_back(CameraCase("a page's strips, no second directory", page, {first, exif, interoperability, gps},
                                   {}, {pixels}));

        Camera repeated = camera;
        // One repeat comes right after the first 271 and one at the end of the list. "ZQ Camera"
        // must win over both, and the note counts the 2 that go.
        repeated.first.insert(repeated.first.begin() + 1, TiffAsciiField(271, "Another Make"));
        repeated.first.push_back(TiffAsciiField(271, "A Third Make"));
        cases.push_back(CameraCase("repeated entries", repeated, {first, exif, interoperability, gps},
                                   {thumbnailNote, "2 repeated EXIF entries are not kept, only the first of each tag"},
                                   {"Another Make", "A Third Make"}));

        Camera pointing = camera;
        // 330 is a known pointer tag with an ordinary type, while 50000 can be told by its type
        // 13, an offset to a directory. An offset copied as it is would point at whatever lies
        // there in the new data. One note names the tags of both directories.
        pointing.first.push_back({330, 4, 1, "@gps"});
        pointing.exif.push_back({50000, 13, 1, "@gps"});
        cases.push_back(CameraCase(
            "entries pointing into the data", pointing, {first, exif, interoperability, gps},
            {thumbnailNote, "EXIF entries that point elsewhere in its data are not kept: tags 330, 50000"}, {}));

        Camera unknownType = camera;
        // The size of a value is its count times the size of its type, so with an unknown type
        // there is no telling how many bytes to copy.
        unknownType.exif.push_back({41000, 99, 2, "abcd"});
        cases.push_back(CameraCase("an entry of an unknown type", unknownType, {first, exif, interoperability, gps},
                                   {thumbnailNote, "damaged EXIF entries are not kept: tag 41000"}, {}));
    }

    // A value outside the data, found by the entry that names it: that entry
    // goes, and only that one.
    Camera outside(0);
    std::string exif = outside.Bytes();
    // The header takes 8 bytes and the entry count 2, so the entry starts at 10 and its value
    // field at 18. The make is longer than four bytes, so that field is an offset, and 60000 lies
    // far past the end.
    const size_t makeEntry = 8 + 2;  // the first entry, 271
    exif.replace(makeEntry + 8, 4, TiffLongValue(60000, 0));
    cases.push_back(ExifCase{"a value outside",
                             exif,
                             {outside.first, outside.exif, {}, outside.gps},
                             {Without(Tags(outside.first), {271}), Tags(outside.exif), {1, 2}, Tags(outside.gps)},
                             {"EXIF thumbnail", "damaged EXIF entries are not kept: tag 271"},
                             {thumbnail}});

    // The GPS directory outside: the rest stays.
    Camera lost(1);
    // Relies on 34853 being the last field. A number in place of "@gps" is written as it stands;
    // the GPS directory is still laid out, but nothing leads to it.
    lost.first.back().value = TiffLongValue(0x7FFF0000, 1);
    cases.push_back(ExifCase{"GPS directory outside",
                             lost.Bytes(),
                             {lost.first, lost.exif, {}, {}},
                             {Without(Tags(lost.first), {34853}), Tags(lost.exif), {1, 2}, {}},
                             {"EXIF thumbnail", "the EXIF data's GPS directory (the place) is damaged and is not kept"},
                             {thumbnail}});
    return cases;
}

// Each note must hold its part, in the same order, so a case may give just a few telling words.
// The count is checked first to keep notes[i] in range; that failure leaves this function but not
// the test that called it.
void ExpectNotes(const MetadataNotes& grouped, const std::vector<const char*>& parts, const std::string& name)
{
    const std::vector<std::string> notes = grouped.Lines();
    ASSERT_EQ(notes.size(), parts.size()) << name << ":\n" << Joined(notes);
    for (size_t i = 0; i < parts.size(); ++i)
        EXPECT_NE(notes[i].find(parts[i]), std::string::npos) << name << ": " << notes[i];
}

TEST(HostExif, RebuiltFromWhatWasReadWithNothingHidden)
{
    for (const ExifCase& c : ExifCases()) {
        Bytes rebuilt;
        // Starts at a value that no case expects, so the later check shows that RebuildExif set
        // it.
        int orientation = -1;
        Resolution resolution = {0, 0, 0};
        MetadataNotes notes;
        ASSERT_TRUE(RebuildExif(Span(c.exif), &rebuilt, &orientation, &resolution, &notes)) << c.name;
        ExpectNotes(notes, c.notes, c.name);
        const std::string text = Text(rebuilt);
        Read read;
        std::string problem;
        ASSERT_TRUE(ReadBack(text, &read, &problem)) << c.name << ": " << problem;
        EXPECT_EQ(read.bigEndian, TiffTestBigEndian(c.exif)) << c.name << ": the byte order it had";
        // A directory that was lost is compared too: it reads as no tags and must match an empty
        // list.
        for (int d = 0; d < 4; ++d) {
            EXPECT_EQ(ReadTags(read, d), c.kept[size_t(d)]) << c.name << ", directory " << d;
            // Every value kept is the one that was made, but the offsets, and
            // none holds a picture.
            for (const TiffTestEntry& entry : read.directories[d].entries) {
                EXPECT_FALSE(HoldsJpegStream(Span(entry.field.value))) << c.name << ", tag " << entry.field.tag;
                if (std::find(pointerTags.begin(), pointerTags.end(), entry.field.tag) != pointerTags.end() ||
                    size_t(d) >= c.source.size())
                    continue;
                // Stops at the first field made with this tag. For the repeated 271 that is "ZQ
                // Camera", so a later make in its place would fail.
                for (const TiffTestField& made : c.source[size_t(d)]) {
                    if (made.tag != entry.field.tag)
                        continue;
                    EXPECT_EQ(entry.field.value, made.value) << c.name << ", directory " << d << ", tag " << made.tag;
                    break;
                }
            }
        }
        // No case touches the orientation or resolution entries, so the same answers hold
        // throughout.
        EXPECT_EQ(orientation, 6) << c.name;
        EXPECT_TRUE(resolution.known) << c.name;
        // Searches the whole result, not just the values, so bytes left behind with no entry
        // pointing to them are found as well.
        for (const std::string& bytes : c.gone)
            EXPECT_EQ(text.find(bytes), std::string::npos) << c.name << ": " << bytes.size() << " bytes left in";

        // Made again from what it became, it stays the same, with nothing to say.
        Bytes again;
        // The second pass gets its own notes, as those of the first would hide whether it had
        // anything to say.
        MetadataNotes none;
        ASSERT_TRUE(RebuildExif(SpanOf(rebuilt), &again, &orientation, &resolution, &none)) << c.name;
        EXPECT_EQ(Joined(none.Lines()), "") << c.name;
        EXPECT_TRUE(again == rebuilt) << c.name << ": not the same when made again";
    }
}

TEST(HostExif, AMakerNoteStaysWhereItsOffsetsHold)
{
    for (int big : {0, 1}) {
        // Laid out once to find where the note goes, then made for that place.
        Camera camera(big);
        // The note's length does not depend on the place it is made for, so one made for 0 takes
        // up the same room, and the real one lands at the same offset. The second find checks
        // this.
        camera.makerNote = MakerNoteAt(0, big);
        std::string exif = camera.Bytes();
        const size_t at = exif.find(camera.makerNote);
        ASSERT_NE(at, std::string::npos);
        camera.makerNote = MakerNoteAt(at, big);
        exif = camera.Bytes();
        ASSERT_EQ(exif.find(camera.makerNote), at);

        Bytes rebuilt;
        int orientation = 0;
        Resolution resolution;
        MetadataNotes notes;
        ASSERT_TRUE(RebuildExif(Span(exif), &rebuilt, &orientation, &resolution, &notes)) << big;
        const std::string text = Text(rebuilt);
        Read read;
        std::string problem;
        ASSERT_TRUE(ReadBack(text, &read, &problem)) << big << ": " << problem;
        const TiffTestEntry* note = FindTiffTestEntry(read.directories[1], 37500);
        ASSERT_NE(note, nullptr) << big;
        EXPECT_EQ(note->valueAt, at) << big << ": the maker note moved";
        EXPECT_EQ(note->field.value, camera.makerNote) << big;
        // Its own directory reads, at offsets from the header, as it was made.
        TiffTestDirectory inner;
        // Read from the outer header, as the note's offsets count. This works only if the note is
        // still at the same place in the rebuilt data.
        ASSERT_TRUE(ReadTiffTestDirectory(text, at, &inner)) << big;
        ASSERT_EQ(inner.entries.size(), 2u) << big;
        EXPECT_EQ(inner.entries[0].field.value, Literal("ZQ Camera's own model\0")) << big;
        EXPECT_EQ(inner.entries[1].field.value, Literal("the owner's name\0")) << big;
        EXPECT_EQ(text.find(thumbnail), std::string::npos) << big;
        // What fits before the note goes there: no larger than it was, less the thumbnail.
        EXPECT_LE(text.size() + thumbnail.size(), exif.size()) << big;
    }
}

// A damaged link to the second directory shares its bytes with a value: the
// value is read as it stands and written again, the link is not followed
// into the rebuilt data.
TEST(HostExif, ALinkThatSharesItsBytesWithAValue)
{
    Camera camera(0);
    std::string exif = camera.Bytes();
    TiffTestDirectory first;
    ASSERT_TRUE(ReadTiffTestDirectory(exif, 8, &first));
    // The link follows the entry table: with nine entries, 8 + 2 + 9 * 12 = 118.
    const size_t linkAt = 8 + 2 + first.entries.size() * 12;
    // YResolution (the fifth entry) points at the link and the four bytes after it.
    const size_t yEntry = 8 + 2 + 4 * 12;
    ASSERT_EQ(TiffTestNumber(exif, yEntry, 2, 0), 283u);
    exif.replace(yEntry + 8, 4, TiffLongValue(unsigned(linkAt), 0));
    const std::string shared = exif.substr(linkAt, 8);

    Bytes rebuilt;
    int orientation = 0;
    Resolution resolution;
    MetadataNotes notes;
    ASSERT_TRUE(RebuildExif(Span(exif), &rebuilt, &orientation, &resolution, &notes));
    // The thumbnail is still reported, so the link counts as a link even though a value uses its
    // bytes.
    ExpectNotes(notes, {"the EXIF thumbnail"}, "shared link");
    Read read;
    std::string problem;
    ASSERT_TRUE(ReadBack(Text(rebuilt), &read, &problem)) << problem;
    const TiffTestEntry* y = FindTiffTestEntry(read.directories[0], 283);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->field.value, shared) << "YResolution as the file had it";
    EXPECT_EQ(Text(rebuilt).find(thumbnail), std::string::npos);
}

// An answer of readable with nothing to carry means that the directory was read but no entry in it
// was fit to keep.
struct UnreadCase {
    const char* name;
    std::string exif;
    int readable;     // RebuildExif's answer
    int anything;     // something is left to carry
    std::vector<const char*> notes;
};

TEST(HostExif, WhatCannotBeReadOrHoldsNothing)
{
    const std::string header = Literal("II*\0\x08\0\0\0");
    std::string firstOutside = Camera(0).Bytes();
    firstOutside.replace(4, 4, TiffLongValue(900000, 0));
    // A count of 60000 entries needs 720000 bytes, and 40 follow.
    std::string tableOutside = header + TiffShortValue(60000, 0) + std::string(40, '\0');
    std::string everyValueOutside =
        header + TiffDirectoryBytes(8, {TiffAsciiField(271, "ZQ Camera"), TiffAsciiField(272, "ZQ-100")}, 0, 0);
    // The value fields of the two entries are at 18 and 30. Both texts are longer than four bytes,
    // so the fields are offsets, and 5000 is past the end.
    everyValueOutside.replace(8 + 2 + 8, 4, TiffLongValue(5000, 0));
    everyValueOutside.replace(8 + 2 + 12 + 8, 4, TiffLongValue(5000, 0));
    std::string makerNoteOverHeader =
        header + TiffDirectoryBytes(8, {{37500, 7, 6, "@"}, TiffAsciiField(271, "ZQ Camera")}, 0, 0);
    // Places the six bytes of the note at 2 to 7, inside the 8-byte header. The rebuilt data needs
    // its own header there, so the note cannot keep its place; the make can still be carried.
    makerNoteOverHeader.replace(8 + 2 + 8, 4, TiffLongValue(2, 0));
    const UnreadCase cases[] = {
        {"no header", "MM\0+" + TiffLongValue(8, 1), 0, 0, {}},
        {"first directory outside", firstOutside, 0, 0, {}},
        {"first directory's table outside", tableOutside, 0, 0, {}},
        {"every value outside", everyValueOutside, 1, 0, {"damaged EXIF entries are not kept: tags 271, 272"}},
        {"a maker note over the header", makerNoteOverHeader, 1, 1,
         {"the EXIF maker note cannot stay where the offsets inside it hold and is not kept"}},
    };
    for (const UnreadCase& c : cases) {
        // The results start out filled, so the checks below show that they are cleared and not
        // merely left alone when there is nothing to give.
        Bytes rebuilt = {1, 2, 3};
        int orientation = -1;
        Resolution resolution = {1, 1, 1};
        MetadataNotes notes;
        EXPECT_EQ(RebuildExif(Span(c.exif), &rebuilt, &orientation, &resolution, &notes), c.readable) << c.name;
        EXPECT_EQ(!rebuilt.empty(), c.anything) << c.name;
        EXPECT_EQ(orientation, 0) << c.name;
        EXPECT_FALSE(resolution.known) << c.name;
        ExpectNotes(notes, c.notes, c.name);
    }
}

TEST(HostExif, PicturesAreToldFromOtherBytes)
{
    // A start marker counts when another marker's FF follows it. A quantisation marker counts by
    // its length: 0x84 = 132 is the length field and two tables of 65 bytes, while 0x10 = 16 has
    // no room for one. In the run of FF no byte is D8 or DB, so it must not match.
    const struct {
        const char* name;
        std::string bytes;
        int picture;
    } cases[] = {
        {"a JPEG stream", preview, 1},
        {"its start alone, then a marker", Literal("....\xFF\xD8\xFF\xE1...."), 1},
        {"quantisation tables without the start", Literal("..\xFF\xDB\x00\x84\x00..."), 1},
        {"a start with no marker after it", Literal("..\xFF\xD8\x00\x00..."), 0},
        {"a quantisation marker of another length", Literal("..\xFF\xDB\x00\x10\x00..."), 0},
        {"text", "ZQ Camera settings: ISO 100, f/2.8", 0},
        {"bytes of 0xFF", std::string(100, '\xFF'), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HoldsJpegStream(Span(c.bytes)), c.picture) << c.name;
}

}  // namespace
