/*
 * Rebuilds EXIF data from the entries that can be carried, and adds a thumbnail to it. RebuildExif
 * reads the directories into a Rebuild, where TakeEntries sorts the entries; NameWhatIsLeftOut
 * then writes the notes, and AppendDirectories lays the kept entries out afresh with new offsets.
 * A maker note is the exception, as it must keep its old offset. ReadExif is stricter, and
 * RebuildExif uses it to read orientation and resolution back from its own result. CarriedExif
 * puts a thumbnail back through AddExifThumbnail when the size allows.
 */
#include "host/containers/exif.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "host/containers/metadata_cap.h"
#include "host/containers/note_text.h"
#include "host/containers/tiff_ifd.h"

namespace {

const uint32_t exifIfdTag = 34665, gpsIfdTag = 34853, interoperabilityIfdTag = 40965, makerNoteTag = 37500;
const size_t headerBytes = 8;

// The directories carried, in the order they are read and written.
enum Directory { FirstIfd, ExifIfd, InteroperabilityIfd, GpsIfd, directoryCount };

struct SubDirectory {
    Directory parent;
    uint32_t tag;
    Directory child;
    const char* name;
};

// Each after its parent.
const SubDirectory subDirectories[] = {
    {FirstIfd, exifIfdTag, ExifIfd, "EXIF directory (camera settings and dates)"},
    {ExifIfd, interoperabilityIfdTag, InteroperabilityIfd, "interoperability directory"},
    {FirstIfd, gpsIfdTag, GpsIfd, "GPS directory (the place)"},
};

// Where a thumbnail's JPEG stream lies, and its size.
const uint32_t thumbnailTags[] = {513, 514};
// Where the pixels of a picture lie, strips or tiles, and their sizes: fields
// of a picture's layout, as a TIFF page's are, which only that picture's
// writer could move. Their bytes are not carried.
const uint32_t layoutTags[] = {273, 279, 324, 325};
// Offsets that only the writer of the data they point into could move: free
// space, further directories, and sub-directories outside their parent.
const uint32_t offsetTags[] = {288, 289, 330, exifIfdTag, gpsIfdTag, interoperabilityIfdTag};

// What was read of the EXIF data, and what was left out of it.
struct Rebuild {
    ByteSpan exif = {nullptr, 0};
    int bigEndian = 0;
    int named[directoryCount] = {};
    uint32_t namedAt[directoryCount] = {};
    std::vector<TiffWriteEntry> kept[directoryCount];
    int makerNoteKept = 0;
    int thumbnail = 0, secondDirectory = 0, makerNotePicture = 0, makerNoteMoved = 0;
    std::vector<uint32_t> damaged, pictures, pointers;
    std::vector<const char*> damagedDirectories;
    size_t repeated = 0;
    // Shared by all directories, so those read first draw on it first.
    MetadataAllowance allowance;
};

template <size_t count>
int IsOneOf(uint32_t tag, const uint32_t (&tags)[count])
{
    return std::find(std::begin(tags), std::end(tags), tag) != std::end(tags);
}

// Null for a pointer in the wrong parent: a GPS pointer inside the EXIF directory is no child, and
// TakeEntries lists it among the pointers left out.
const SubDirectory* ChildOf(Directory parent, uint32_t tag)
{
    for (const SubDirectory& sub : subDirectories)
        if (sub.parent == parent && sub.tag == tag)
            return &sub;
    return nullptr;
}

int DirectoryOffset(const TiffEntry& entry, int bigEndian, uint32_t* offset)
{
    if (entry.type == TiffIfdOffset && entry.count == 1)
        return Read32(entry.value, 0, bigEndian, offset);
    return TiffEntryNumber(entry, bigEndian, offset);
}

// The value of a maker note has to point into rebuild->exif, as its old offset is found by
// subtracting the two pointers.
void Keep(Rebuild* rebuild, Directory directory, const TiffEntry& entry)
{
    TiffWriteEntry kept = {entry.tag, entry.type, entry.count, Bytes()};
    if (entry.tag == makerNoteTag && entry.value.size > 4) {
        // Offsets inside a maker note often count from the header, so it
        // stays at the offset it had, or goes.
        const size_t at = size_t(entry.value.data - rebuild->exif.data);
        // Only one note can be held in place, and one that starts within the 8 header bytes would
        // collide with them.
        if (rebuild->makerNoteKept || at < headerBytes) {
            rebuild->makerNoteMoved = 1;
            return;
        }
        // At least 8 here, so 0 is free to mean a value that may lie anywhere; KeptMakerNote
        // relies on that.
        kept.valueAt = uint32_t(at);
    }
    if (!rebuild->allowance.Take(entry.value.size))
        return;
    kept.value = CopyOf(entry.value);
    rebuild->makerNoteKept |= kept.valueAt != 0;
    rebuild->kept[directory].push_back(kept);
}

// The order of the tests matters: the tags of sub-directories are in offsetTags too, so the child
// test has to come before that one. A pointer to a child is only recorded here, for
// ReadDirectories to follow.
void TakeEntries(Rebuild* rebuild, Directory directory, const TiffIfd& ifd)
{
    std::set<uint32_t> tags;
    for (const TiffEntry& entry : ifd.entries) {
        const SubDirectory* child = ChildOf(directory, entry.tag);
        uint32_t offset = 0;
        // The tag counts as seen even if its first entry is then left out, so a sound repeat does
        // not replace a damaged first one.
        if (!tags.insert(entry.tag).second) {
            ++rebuild->repeated;
        } else if (TiffTypeSize(entry.type) == 0) {
            rebuild->damaged.push_back(entry.tag);
        } else if (child != nullptr) {
            if (DirectoryOffset(entry, rebuild->bigEndian, &offset)) {
                rebuild->named[child->child] = 1;
                rebuild->namedAt[child->child] = offset;
            } else {
                rebuild->damagedDirectories.push_back(child->name);
            }
        } else if (IsOneOf(entry.tag, thumbnailTags)) {
            rebuild->thumbnail = 1;
        } else if (IsOneOf(entry.tag, layoutTags)) {
            continue;
        } else if (entry.type == TiffIfdOffset || IsOneOf(entry.tag, offsetTags)) {
            rebuild->pointers.push_back(entry.tag);
        } else if (entry.value.size > 4 && HoldsJpegStream(entry.value)) {
            if (entry.tag == makerNoteTag)
                rebuild->makerNotePicture = 1;
            else
                rebuild->pictures.push_back(entry.tag);
        } else {
            Keep(rebuild, directory, entry);
        }
    }
}

// Entries reported as outside cost only themselves: they are listed as damaged and the rest of the
// directory is used.
int ReadDirectory(Rebuild* rebuild, uint32_t offset, TiffIfd* ifd)
{
    std::vector<uint32_t> outside;
    if (!ReadTiffIfdEntries(rebuild->exif, rebuild->bigEndian, offset, ifd, &outside))
        return 0;
    rebuild->damaged.insert(rebuild->damaged.end(), outside.begin(), outside.end());
    return 1;
}

// The second directory holds the thumbnail, whatever else it holds; none of it is kept.
void DropSecondDirectory(Rebuild* rebuild, uint32_t offset)
{
    TiffIfd ifd;
    std::vector<uint32_t> outside;
    if (offset == 0)
        return;
    // A directory that cannot be read counts as holding no picture, so it is reported as a second
    // directory and not as a thumbnail.
    const int read = ReadTiffIfdEntries(rebuild->exif, rebuild->bigEndian, offset, &ifd, &outside);
    const int picture = read && std::any_of(ifd.entries.begin(), ifd.entries.end(), [](const TiffEntry& entry) {
                            return IsOneOf(entry.tag, thumbnailTags) || IsOneOf(entry.tag, layoutTags);
                        });
    rebuild->thumbnail |= picture;
    rebuild->secondDirectory |= !picture;
}

// Fails only when the first directory cannot be read; a broken sub-directory is recorded and the
// others go on. Each sub-directory is read at most once, so offsets that lead back in a circle
// cannot keep this running.
int ReadDirectories(Rebuild* rebuild, uint32_t first)
{
    TiffIfd ifd;
    if (!ReadDirectory(rebuild, first, &ifd))
        return 0;
    TakeEntries(rebuild, FirstIfd, ifd);
    // ifd.next is used now because the loop below fills ifd again.
    DropSecondDirectory(rebuild, ifd.next);
    for (const SubDirectory& sub : subDirectories) {
        if (!rebuild->named[sub.child])
            continue;
        if (ReadDirectory(rebuild, rebuild->namedAt[sub.child], &ifd))
            TakeEntries(rebuild, sub.child, ifd);
        else
            rebuild->damagedDirectories.push_back(sub.name);
    }
    return 1;
}

void NameWhatIsLeftOut(const Rebuild& rebuild, int* thumbnail, MetadataNotes* notes)
{
    const std::string before = "a picture of the image before filtering";
    // A caller that passes thumbnail gets the flag in place of the note.
    if (thumbnail != nullptr)
        *thumbnail = rebuild.thumbnail;
    else if (rebuild.thumbnail)
        notes->Add("the EXIF thumbnail, " + before + ", is not kept");
    if (rebuild.secondDirectory)
        notes->Add("the EXIF data's second directory is not kept");
    if (rebuild.makerNotePicture)
        notes->Add("the EXIF maker note holds " + before + " and is not kept");
    if (!rebuild.pictures.empty())
        notes->Add("EXIF entries that hold " + before + " are not kept: " + TagList(rebuild.pictures));
    if (rebuild.makerNoteMoved)
        notes->Add("the EXIF maker note cannot stay where the offsets inside it hold and is not kept");
    for (const char* name : rebuild.damagedDirectories)
        notes->Add(std::string("the EXIF data's ") + name + " is damaged and is not kept");
    if (!rebuild.damaged.empty())
        notes->Add("damaged EXIF entries are not kept: " + TagList(rebuild.damaged));
    if (!rebuild.pointers.empty())
        notes->Add("EXIF entries that point elsewhere in its data are not kept: " + TagList(rebuild.pointers));
    if (rebuild.repeated > 0)
        notes->Add(CountText(rebuild.repeated) + " repeated EXIF " + (rebuild.repeated == 1 ? "entry is" : "entries are") +
                   " not kept, only the first of each tag");
    rebuild.allowance.Name(notes);
}

// The offset of the first directory, at byte 4, stays 0 until AppendDirectories patches it.
Bytes Header(int bigEndian)
{
    Bytes header = bigEndian ? Bytes{'M', 'M', 0, 42} : Bytes{'I', 'I', 42, 0};
    Put32(&header, 0, bigEndian);
    return header;
}

const TiffWriteEntry* KeptMakerNote(const Rebuild& rebuild)
{
    for (const std::vector<TiffWriteEntry>& entries : rebuild.kept)
        for (const TiffWriteEntry& entry : entries)
            if (entry.valueAt != 0)
                return &entry;
    return nullptr;
}

// Fills the gap up to the note's offset with zeros. The data must not have grown past that offset,
// or resize would cut off its end.
void PlaceMakerNote(Bytes* exif, const TiffWriteEntry& makerNote)
{
    exif->resize(makerNote.valueAt, 0);
    Append(exif, SpanOf(makerNote.value));
}

// Appends every directory that holds anything, or holds one that does, and a
// kept maker note at its offset: a directory that would reach it goes after
// it. The header and the parents' entries then name where they went.
int AppendDirectories(const Rebuild& rebuild, Bytes* exif)
{
    const int bigEndian = rebuild.bigEndian;
    const TiffWriteEntry* makerNote = KeptMakerNote(rebuild);
    // The first directory always goes in, as the header has to name one; the others go in when
    // they kept an entry or, by the loop below, when a child did.
    int written[directoryCount] = {};
    for (int directory = 0; directory < directoryCount; ++directory)
        written[directory] = directory == FirstIfd || !rebuild.kept[directory].empty();
    // Backwards, so that the need passes upwards: data kept only in the interoperability directory
    // brings in an EXIF directory with nothing but the pointer to it.
    for (size_t i = std::size(subDirectories); i-- > 0;)
        written[subDirectories[i].parent] |= written[subDirectories[i].child];
    uint32_t at[directoryCount] = {};
    for (int directory = 0; directory < directoryCount; ++directory) {
        if (!written[directory])
            continue;
        // A copy, as pointers to the children are added. They hold 0 until the children, which
        // come later, have been written.
        std::vector<TiffWriteEntry> entries = rebuild.kept[directory];
        for (const SubDirectory& sub : subDirectories)
            if (sub.parent == directory && written[sub.child])
                entries.push_back(TiffWriteEntry{sub.tag, TiffLong, 1, Bytes(4, 0)});
        const size_t before = exif->size();
        at[directory] = AppendTiffIfd(exif, bigEndian, entries, 0);
        // Each directory is first tried in front of the maker note. With the note at 500 and 300
        // bytes so far, one of 250 would end at 550: it is cut off again, zeros fill up to 500,
        // and the note and then the directory follow. One that ends at exactly 500 stays, so
        // PlaceMakerNote never finds the data too long.
        if (at[directory] != 0 && makerNote != nullptr && exif->size() > makerNote->valueAt) {
            exif->resize(before);
            PlaceMakerNote(exif, *makerNote);
            makerNote = nullptr;
            at[directory] = AppendTiffIfd(exif, bigEndian, entries, 0);
        }
        if (at[directory] == 0)
            return 0;
    }
    if (makerNote != nullptr)
        PlaceMakerNote(exif, *makerNote);
    Patch32(exif, 4, at[FirstIfd], bigEndian);
    for (const SubDirectory& sub : subDirectories) {
        if (!written[sub.child])
            continue;
        const size_t entryAt = TiffEntryAt(SpanOf(*exif), bigEndian, at[sub.parent], sub.tag);
        if (entryAt == 0)
            return 0;
        // A TIFF entry has its tag, type and count in 2 + 2 + 4 bytes and then its value, so the
        // offset goes 8 bytes in.
        Patch32(exif, entryAt + 8, at[sub.child], bigEndian);
    }
    return 1;
}

// The directory that `tag` in `ifd` points to, when there is one, is sound.
int SubIfdSound(ByteSpan exif, int bigEndian, const TiffIfd& ifd, uint32_t tag, TiffIfd* sub)
{
    const TiffEntry* entry = FindTiffEntry(ifd, tag);
    uint32_t offset = 0;
    // Cleared first, so that a directory nobody points to counts as sound and empty, and ReadExif
    // can still look for a pointer in it.
    sub->entries.clear();
    if (entry == nullptr)
        return 1;
    return TiffEntryNumber(*entry, bigEndian, &offset) && ReadTiffIfd(exif, bigEndian, offset, sub);
}

}  // namespace

// Both results are set only once the header and every directory pointed to have proved sound; on 0
// they are as they were.
int ReadExif(ByteSpan exif, int* orientation, Resolution* resolution)
{
    int bigEndian = 0;
    uint32_t first = 0;
    TiffIfd ifd0, exifIfd, gpsIfd, interoperabilityIfd;
    if (!ReadTiffHeader(exif, &bigEndian, &first) || !ReadTiffIfd(exif, bigEndian, first, &ifd0) ||
        !SubIfdSound(exif, bigEndian, ifd0, exifIfdTag, &exifIfd) ||
        !SubIfdSound(exif, bigEndian, ifd0, gpsIfdTag, &gpsIfd) ||
        !SubIfdSound(exif, bigEndian, exifIfd, interoperabilityIfdTag, &interoperabilityIfd))
        return 0;
    *orientation = 0;
    // A value outside 1 to 8 counts as no orientation, which is 0.
    const TiffEntry* entry = FindTiffEntry(ifd0, 274);
    uint32_t value = 0;
    if (entry != nullptr && TiffEntryNumber(*entry, bigEndian, &value) && value >= 1 && value <= 8)
        *orientation = int(value);
    *resolution = Resolution{0, 0, 0};
    ReadTiffResolution(ifd0, bigEndian, resolution);
    return 1;
}

// 1 means that the data could be read, not that anything is carried: *rebuilt is empty when no
// entry was kept or the directories could not be written. 0 comes back, without notes, when the
// header or the first directory is unreadable.
int RebuildExif(ByteSpan exif, Bytes* rebuilt, int* orientation, Resolution* resolution, MetadataNotes* notes,
                int* thumbnail)
{
    Rebuild rebuild;
    rebuild.exif = exif;
    uint32_t first = 0;
    rebuilt->clear();
    *orientation = 0;
    *resolution = Resolution{0, 0, 0};
    if (!ReadTiffHeader(exif, &rebuild.bigEndian, &first) || !ReadDirectories(&rebuild, first))
        return 0;
    NameWhatIsLeftOut(rebuild, thumbnail, notes);
    const int anything = std::any_of(std::begin(rebuild.kept), std::end(rebuild.kept),
                                     [](const std::vector<TiffWriteEntry>& entries) { return !entries.empty(); });
    Bytes made = Header(rebuild.bigEndian);
    if (anything && AppendDirectories(rebuild, &made)) {
        rebuilt->swap(made);
        // Read from the new data, so both results tell what is carried: an orientation entry left
        // out as damaged gives 0.
        ReadExif(SpanOf(*rebuilt), orientation, resolution);
    }
    return 1;
}

// Tries every position, as a stream may start anywhere in the value. The lengths accepted for a
// table segment are 2 bytes plus 65 a table: 67, 132 and 197, which are 0x43, 0x84 and 0xC5.
int HoldsJpegStream(ByteSpan bytes)
{
    for (size_t at = 0; at + 5 <= bytes.size; ++at) {
        const uint8_t* b = bytes.data + at;
        if (b[0] != 0xFF)
            continue;
        // The start of the image and the marker after it.
        if (b[1] == 0xD8 && b[2] == 0xFF && b[3] >= 0xC0 && b[3] != 0xFF)
            return 1;
        // A quantisation table segment of one to three tables of bytes, whose
        // first names table 0 to 3: there even when the start is missing.
        if (b[1] == 0xDB && b[2] == 0 && (b[3] == 0x43 || b[3] == 0x84 || b[3] == 0xC5) && b[4] <= 3)
            return 1;
    }
    return 0;
}

Bytes OrientationExif(int orientation)
{
    // The mark II promises little-endian, so the value and the directory must be written that way
    // too. The header names offset 8, its own length, for the directory appended behind it.
    Bytes exif = {'I', 'I', 42, 0, 8, 0, 0, 0};
    Bytes value;
    PutLe16(&value, uint32_t(orientation));
    AppendTiffIfd(&exif, 0, {TiffWriteEntry{274, TiffShort, 1, value}}, 0);
    return exif;
}

// The thumbnail goes in only if the whole still fits in `most`: with 60,000 bytes of EXIF data, a
// thumbnail of 8,000 and a limit of 65,000, the data comes back without it and *notKept says so.
Bytes CarriedExif(const ImageMetadata& metadata, size_t most, std::vector<std::string>* notKept)
{
    Bytes exif = metadata.exif;
    // EXIF data too large to carry at all is named as such by the caller.
    if (exif.empty() || !metadata.exifThumbnail || exif.size() > most)
        return exif;
    Bytes withThumbnail;
    if (AddExifThumbnail(exif, SpanOf(metadata.thumbnail), &withThumbnail) && withThumbnail.size() <= most)
        exif.swap(withThumbnail);
    else
        notKept->push_back("the EXIF thumbnail (a picture of the image before filtering)");
    return exif;
}

// Appends the JPEG stream, then a second directory that names it, and links that to the first.
// Gives 0, with *withThumbnail as it was, when the stream is empty, the data cannot be read or a
// second directory is there already.
int AddExifThumbnail(const Bytes& exif, ByteSpan jpeg, Bytes* withThumbnail)
{
    int bigEndian = 0;
    uint32_t first = 0;
    TiffIfd ifd0;
    if (jpeg.size == 0 || !ReadTiffHeader(SpanOf(exif), &bigEndian, &first) ||
        !ReadTiffIfd(SpanOf(exif), bigEndian, first, &ifd0) || ifd0.next != 0)
        return 0;
    Bytes made = exif;
    // A TIFF structure keeps its data at even offsets.
    if (made.size() % 2 != 0)
        made.push_back(0);
    // In 64 bits the sum below cannot wrap before it is compared with the largest offset that 32
    // bits hold.
    const uint64_t jpegAt = made.size();
    if (jpegAt + jpeg.size > UINT32_MAX)
        return 0;
    Append(&made, jpeg);
    const auto number = [bigEndian](uint32_t value, int bytes) {
        Bytes put;
        if (bytes == 2)
            Put16(&put, value, bigEndian);
        else
            Put32(&put, value, bigEndian);
        return put;
    };
    const auto rational = [bigEndian](uint32_t numerator) {
        Bytes put;
        Put32(&put, numerator, bigEndian);
        Put32(&put, 1, bigEndian);
        return put;
    };
    // What the second directory of a camera's EXIF data holds beside its
    // thumbnail: the JPEG coding, and the resolution it is to be shown at.
    const uint32_t at = AppendTiffIfd(&made, bigEndian,
                                      {TiffWriteEntry{259, TiffShort, 1, number(6, 2)},
                                       TiffWriteEntry{282, TiffRational, 1, rational(72)},
                                       TiffWriteEntry{283, TiffRational, 1, rational(72)},
                                       TiffWriteEntry{296, TiffShort, 1, number(2, 2)},
                                       TiffWriteEntry{513, TiffLong, 1, number(uint32_t(jpegAt), 4)},
                                       TiffWriteEntry{514, TiffLong, 1, number(uint32_t(jpeg.size), 4)}},
                                      0);
    if (at == 0)
        return 0;
    // Comes last, once the offset is known: the first directory's link was 0 and now leads to the
    // new one.
    Patch32(&made, ifd0.nextAt, at, bigEndian);
    withThumbnail->swap(made);
    return 1;
}
