/*
 * Turns an encoder's finished stream into the output with its metadata, moving bulk data in pieces
 * where the container allows it. SpliceCopy chooses the route by container and falls back to a
 * plain copy; RecompressTiffStream writes a TIFF through StreamTiffWrite, and SpliceTiffInPlace
 * extends a TIFF that already lies in its file. They rest on ReadAt, which seeks before it reads,
 * and on WriteAll, which writes wherever the stream stands, so a caller that needs a certain place
 * must seek first.
 */
#include "host/imaging/file_splice.h"

#include <windows.h>

#include <algorithm>
#include <deque>
#include <new>

#include "host/containers/gif_metadata.h"
#include "host/containers/jpeg_metadata.h"
#include "host/containers/metadata_carry.h"
#include "host/containers/png_metadata.h"
#include "host/containers/tiff_ifd.h"
#include "host/containers/tiff_metadata.h"

namespace {

// Where JPEG's and PNG's metadata go in: after the JFIF header, before the
// image data, both in the first bytes an encoder writes.
const size_t headBytes = 1 << 20;
const size_t copyPiece = 1 << 20;

HRESULT SeekTo(IStream* stream, ULONGLONG at)
{
    LARGE_INTEGER move;
    move.QuadPart = LONGLONG(at);
    return stream->Seek(move, STREAM_SEEK_SET, nullptr);
}

// A stream can report success and still take fewer bytes than it was given. That becomes
// STG_E_MEDIUMFULL, so callers need to test only the result.
HRESULT WriteAll(IStream* stream, ByteSpan bytes)
{
    ULONG written = 0;
    const HRESULT result = stream->Write(bytes.data, ULONG(bytes.size), &written);
    return SUCCEEDED(result) && written != bytes.size ? STG_E_MEDIUMFULL : result;
}

HRESULT ReadWhole(IStream* stream, ULONGLONG size, Bytes* bytes)
{
    // Where size_t has 32 bits, the cast below would cut a larger size and only part of the stream
    // would be read.
    if (size > SIZE_MAX)
        return E_OUTOFMEMORY;
    try {
        bytes->resize(size_t(size));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return ReadAt(stream, 0, bytes->size(), bytes->data());
}

// The spliced first bytes, and where the rest of the encoder's file follows them.
int SpliceHead(const ImageMetadata& metadata, ImageContainer output, ByteSpan head, Bytes* spliced, size_t* restAt,
               std::vector<std::string>* notKept)
{
    // A PNG's splice says itself where the untouched rest begins. For a JPEG the whole head is
    // consumed, so the rest starts right behind it.
    if (output == ContainerPng)
        return SplicePngHead(metadata, head, spliced, restAt, notKept);
    *restAt = head.size;
    return WriteJpegMetadata(metadata, head, spliced, notKept);
}

// The rewritten TIFF into a stream, as it is made.
class StreamTiffWrite : public TiffWrite {
public:
    explicit StreamTiffWrite(IStream* target) : stream(target) {}
    uint64_t Size() const override { return size; }
    int Append(ByteSpan bytes) override
    {
        // Patch32 may have left the stream's position among earlier bytes, so each append first
        // returns to the end, which `size` tracks.
        result = SeekTo(stream, size);
        if (SUCCEEDED(result))
            result = WriteAll(stream, bytes);
        size += bytes.size;
        return SUCCEEDED(result);
    }
    // Overwrites four bytes that were appended before, which is why `size` stays as it is.
    int Patch32(uint64_t at, uint32_t value, int bigEndian) override
    {
        Bytes bytes;
        Put32(&bytes, value, bigEndian);
        result = SeekTo(stream, at);
        if (SUCCEEDED(result))
            result = WriteAll(stream, SpanOf(bytes));
        return SUCCEEDED(result);
    }
    HRESULT Result() const { return result; }

private:
    IStream* stream;
    uint64_t size = 0;
    HRESULT result = S_OK;
};

}  // namespace

HRESULT StreamSize(IStream* stream, ULONGLONG* size)
{
    // STATFLAG_NONAME leaves the name out, so there is no string here that would have to be freed.
    STATSTG status = {};
    const HRESULT result = stream->Stat(&status, STATFLAG_NONAME);
    *size = status.cbSize.QuadPart;
    return result;
}

// A read that succeeds but comes up short is turned into an end-of-file error, so on success all
// of `to` is filled.
HRESULT ReadAt(IStream* stream, ULONGLONG at, size_t count, uint8_t* to)
{
    HRESULT result = SeekTo(stream, at);
    ULONG read = 0;
    if (SUCCEEDED(result))
        result = stream->Read(to, ULONG(count), &read);
    return SUCCEEDED(result) && read != count ? HRESULT_FROM_WIN32(ERROR_HANDLE_EOF) : result;
}

// `size` is the end position in `from`, not a length: from 1 MiB to 2.5 MiB it copies one piece of
// 1 MiB and one of 0.5 MiB. With `at` at or past `size` nothing is copied and the result is S_OK.
// Only the source is sought; the target just runs on from where it stands.
HRESULT CopyStream(IStream* from, ULONGLONG at, ULONGLONG size, IStream* to)
{
    Bytes piece;
    try {
        piece.resize(copyPiece);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    HRESULT result = S_OK;
    for (; at < size && SUCCEEDED(result);) {
        const size_t count = size_t(std::min<ULONGLONG>(copyPiece, size - at));
        result = ReadAt(from, at, count, piece.data());
        if (SUCCEEDED(result))
            result = WriteAll(to, ByteSpan{piece.data(), count});
        at += count;
    }
    return result;
}

HRESULT SpliceCopy(const ImageMetadata& metadata, ImageContainer output, const std::vector<EncodedPage>& written,
                   IStream* encoded, IStream* target, int* carried, std::vector<std::string>* notKept)
{
    *carried = 0;
    ULONGLONG size = 0;
    HRESULT result = StreamSize(encoded, &size);
    if (FAILED(result))
        return result;
    ImageMetadata fitted;
    // A null result skips each branch below and ends in the plain copy.
    const ImageMetadata* toCarry = MetadataToCarry(metadata, output, written, &fitted, notKept);
    Bytes bytes, spliced;
    try {
        if (toCarry != nullptr && (output == ContainerJpeg || output == ContainerPng)) {
            size_t restAt = 0;
            result = ReadWhole(encoded, std::min<ULONGLONG>(size, headBytes), &bytes);
            // Nothing has been written to the target until the splice succeeds, so when it
            // declines, the copy at the end can still start from byte 0.
            if (SUCCEEDED(result) && SpliceHead(*toCarry, output, SpanOf(bytes), &spliced, &restAt, notKept)) {
                *carried = 1;
                result = WriteAll(target, SpanOf(spliced));
                return SUCCEEDED(result) ? CopyStream(encoded, restAt, size, target) : result;
            }
        } else if (toCarry != nullptr && output == ContainerGif) {
            // The GIF encoder held the whole frame; its file, smaller, is held once.
            result = ReadWhole(encoded, size, &bytes);
            if (SUCCEEDED(result) && WriteGifMetadata(*toCarry, written, SpanOf(bytes), &spliced)) {
                *carried = 1;
                // Gives the encoder's bytes back before the write, so that only the spliced file
                // is held meanwhile. Swapping with an empty temporary frees the storage, which
                // clear() need not do.
                Bytes().swap(bytes);
                return WriteAll(target, SpanOf(spliced));
            }
        } else if (toCarry != nullptr && output == ContainerBmp) {
            *carried = 1;
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // A failed read from the branches above is reported here; otherwise the encoder's file goes
    // over unchanged, as it does for a bitmap.
    return FAILED(result) ? result : CopyStream(encoded, 0, size, target);
}

HRESULT RecompressTiffStream(IStream* encoded, const std::vector<TiffPageTarget>& targets, IStream* target,
                             int* sound, std::vector<uint32_t>* stored)
{
    ULONGLONG size = 0;
    HRESULT result = StreamSize(encoded, &size);
    if (FAILED(result))
        return result;
    // The callback can only answer yes or no, so the cause of a failed read is kept out here for
    // the caller.
    HRESULT readResult = S_OK;
    const TiffReadAt read = [&](uint64_t at, size_t count, uint8_t* to) {
        readResult = ReadAt(encoded, at, count, to);
        return SUCCEEDED(readResult);
    };
    StreamTiffWrite write(target);
    int rewrote = 0;
    try {
        *sound = RecompressTiffFile(read, size, targets, &write, &rewrote, stored);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // Stream failures are reported ahead of *sound, so that a disk error is not mistaken for a bad
    // encoder's file. An unsound file by itself returns S_OK, so callers must look at both.
    if (FAILED(write.Result()))
        return write.Result();
    if (FAILED(readResult))
        return readResult;
    return *sound && !rewrote ? CopyStream(encoded, 0, size, target) : S_OK;
}

HRESULT SpliceTiffInPlace(const ImageMetadata& metadata, const std::vector<EncodedPage>& written, IStream* file,
                          int* carried, std::vector<std::string>* notKept)
{
    *carried = 0;
    ULONGLONG size = 0;
    uint8_t header[8];
    HRESULT result = StreamSize(file, &size);
    // A file under 8 bytes leaves `header` unread; the size test further down returns before
    // anything looks at it.
    if (SUCCEEDED(result) && size >= sizeof header)
        result = ReadAt(file, 0, sizeof header, header);
    if (FAILED(result))
        return result;
    ImageMetadata fitted;
    const ImageMetadata* toCarry = MetadataToCarry(metadata, ContainerTiff, written, &fitted, notKept);
    int bigEndian = 0;
    uint32_t first = 0;
    if (toCarry == nullptr || size < sizeof header || !ReadTiffHeader(ByteSpan{header, sizeof header}, &bigEndian, &first))
        return S_OK;
    HRESULT readError = S_OK;
    const TiffReadAt readBytes = [&](uint64_t at, size_t count, uint8_t* to) {
        readError = ReadAt(file, at, count, to);
        return SUCCEEDED(readError);
    };
    // A deque does not move its elements when it grows at the end, so directories read earlier
    // keep valid bytes while later ones are added.
    std::deque<Bytes> held;  // what the directories read point into
    const TiffIfdAt readIfd = [&](uint32_t offset, TiffIfd* ifd) {
        held.emplace_back();
        return ReadTiffIfdAt(readBytes, size, bigEndian, offset, ifd, &held.back());
    };
    Bytes tail;
    uint32_t newFirst = 0;
    try {
        *carried = TiffMetadataTail(*toCarry, written.size(), readIfd, bigEndian, first, size, &tail, &newFirst,
                                    notKept);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // Leaves the file untouched when there is nothing to add; the result is S_OK unless a read
    // failed.
    if (FAILED(readError) || !*carried || newFirst == 0)
        return readError;
    // The order matters: the new directories go past the old end first, and the header is changed
    // only once they are written. If the append fails, the header still leads to the old
    // directories.
    result = SeekTo(file, size);
    if (SUCCEEDED(result))
        result = WriteAll(file, SpanOf(tail));
    Bytes patch;
    Put32(&patch, newFirst, bigEndian);
    // Bytes 4 to 7 of a TIFF header hold the offset of the first directory.
    if (SUCCEEDED(result))
        result = SeekTo(file, 4);
    if (SUCCEEDED(result))
        result = WriteAll(file, SpanOf(patch));
    return result;
}
