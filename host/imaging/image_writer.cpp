#include "host/imaging/image_writer.h"

#include <windows.h>
#include <wincodec.h>

#include <algorithm>
#include <climits>
#include <new>
#include <vector>

#include "host/containers/metadata_carry.h"
#include "host/containers/tiff_compression.h"
#include "host/containers/tiff_recompress.h"
#include "host/imaging/com_ref.h"
#include "host/imaging/exif_thumbnail.h"
#include "host/imaging/file_splice.h"
#include "host/imaging/file_stream.h"
#include "host/imaging/frame_encoder.h"
#include "host/imaging/image_types.h"
#include "host/imaging/imaging.h"
#include "host/imaging/jpeg_output.h"
#include "host/imaging/memory_stream.h"
#include "host/imaging/page_rows.h"
#include "host/platform/error_text.h"
#include "host/platform/file_system.h"

namespace {

HRESULT StreamBytes(IStream* stream, Bytes* bytes)
{
    STATSTG status = {};
    LARGE_INTEGER start = {};
    HRESULT result = stream->Stat(&status, STATFLAG_NONAME);
    if (SUCCEEDED(result) && status.cbSize.QuadPart > ULONGLONG(UINT_MAX))
        result = E_OUTOFMEMORY;
    if (SUCCEEDED(result))
        result = stream->Seek(start, STREAM_SEEK_SET, nullptr);
    if (FAILED(result))
        return result;
    try {
        bytes->assign(size_t(status.cbSize.QuadPart), 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    ULONG read = 0;
    result = stream->Read(bytes->data(), ULONG(bytes->size()), &read);
    return SUCCEEDED(result) && read != bytes->size() ? E_FAIL : result;
}

const wchar_t noPixels[] = L"cannot be written: the encoder's TIFF file does not hold the pixels of every page";

// A TIFF's pages compressed as chosen, by monohost where the encoder did not
// (tiff_recompress.h), and a warning that names what could not be kept. An
// encoder's file without the pixels of every page is a failure: an encoder
// out of memory has been seen to report success with empty strips.
int CompressTiffPages(const std::vector<TiffPageChoice>& choices, Bytes* encoded, std::wstring* error,
                      std::vector<std::wstring>* warnings)
{
    std::vector<TiffPageTarget> targets;
    for (const TiffPageChoice& choice : choices)
        targets.push_back(choice.target);
    Bytes rewritten;
    std::vector<uint32_t> stored;
    try {
        if (!RecompressTiffPages(SpanOf(*encoded), targets, &rewritten, &stored)) {
            *error = noPixels;
            return 0;
        }
    } catch (const std::bad_alloc&) {
        *error = L"cannot be written: not enough memory to compress the TIFF's strips";
        return 0;
    }
    if (!rewritten.empty())
        encoded->swap(rewritten);
    const std::string warning = TiffCompressionWarning(choices, stored);
    if (!warning.empty())
        warnings->push_back(WidenNote(warning));
    return 1;
}

// What the system's encoder is asked besides the pages: `jpeg`, for a JPEG,
// and the TIFF pages' compression; and the strips a streamed page goes in.
struct SystemAsk {
    const JpegChoice* jpeg;
    uint32_t tiffCompression;
    long long stripBytes;
};

// The system encoder's file, written into `stream`.
HRESULT EncodeWithSystemInto(IWICImagingFactory* factory, const ImageType& type, const std::vector<ImagePage>& pages,
                             const ImageMetadata& metadata, const SystemAsk& ask, IStream* stream,
                             std::vector<EncodedPage>* written, std::vector<TiffPageChoice>* choices,
                             std::vector<std::wstring>* warnings)
{
    ComRef<IWICBitmapEncoder> encoder;
    HRESULT result = factory->CreateEncoder(*type.container, nullptr, encoder.Out());
    if (SUCCEEDED(result))
        result = encoder->Initialize(stream, WICBitmapEncoderNoCache);
    const size_t count = HoldsPages(type.kind) ? pages.size() : 1;
    std::wstring alphaWarning;
    written->assign(count, EncodedPage{});
    choices->assign(count, TiffPageChoice{});
    for (size_t i = 0; i < count && SUCCEEDED(result); ++i)
        result = EncodePage(factory, encoder.object, type.kind, pages[i], metadata.pages[i], ask.jpeg,
                            ask.tiffCompression, ask.stripBytes, &(*written)[i], &(*choices)[i], &alphaWarning);
    if (SUCCEEDED(result))
        result = encoder->Commit();
    if (!alphaWarning.empty())
        warnings->push_back(alphaWarning);
    return result;
}

// The system encoder's file, made in memory so that the metadata can go in
// before a byte of it reaches the disk.
HRESULT EncodeWithSystem(IWICImagingFactory* factory, const ImageType& type, const std::vector<ImagePage>& pages,
                         const ImageMetadata& metadata, const JpegChoice* jpeg, uint32_t tiffCompression,
                         Bytes* encoded, std::vector<EncodedPage>* written, std::vector<TiffPageChoice>* choices,
                         std::vector<std::wstring>* warnings)
{
    ComRef<IStream> memory;
    HRESULT result = MakeMemoryStream(memory.Out()) ? S_OK : E_OUTOFMEMORY;
    if (SUCCEEDED(result))
        result = EncodeWithSystemInto(factory, type, pages, metadata, SystemAsk{jpeg, tiffCompression, 0},
                                      memory.object, written, choices, warnings);
    if (SUCCEEDED(result))
        result = StreamBytes(memory.object, encoded);
    return result;
}

// The quality and sampling chosen for a JPEG output, and whether it goes grey.
HRESULT ChooseJpegOutput(const HostImage& image, const ImageMetadata& metadata, const WriteSettings& settings,
                         PageRows& rows, JpegWritten* jpeg)
{
    jpeg->choice = ChooseJpeg(image.jpegCoding, settings.jpegQuality);
    int greyPixels = 0;
    HRESULT result = S_OK;
    jpeg->choice.grey = GoesGrey(ContainerJpeg, rows, metadata.pages[0].profile, &result, &greyPixels);
    jpeg->choice.greyWithProfile = greyPixels && !jpeg->choice.grey;
    return result;
}

// A picture of a few pixels as the page would go to the system's JPEG
// encoder: of its channels, grey when it goes grey, with its metadata.
ImagePage ProbePage(const ImagePage& page, int grey)
{
    const int side = 16;
    ImagePage probe = {side, side, page.channels, std::vector<unsigned char>(size_t(side) * side * size_t(page.channels)),
                       0, nullptr};
    for (size_t i = 0; i < probe.pixels.size(); ++i)
        probe.pixels[i] = grey ? 128 : static_cast<unsigned char>(i * 37 + 11);
    if (page.channels == 4)
        for (size_t i = 3; i < probe.pixels.size(); i += 4)
            probe.pixels[i] = 255;
    return probe;
}

// A JPEG at the quality and sampling chosen for it (jpeg_output.h): the
// system's encoder first, unless the run has seen it write something else
// for the same choice; monohost's own where it did. A held page's file is
// made in *encoded. A streamed page's goes into `scratch`, and whether the
// system's encoder writes the choice is seen on a picture of a few pixels
// with the same choice, channels and metadata, since what it does with the
// options is the same for any picture: the image itself is encoded once,
// and what that encode gave (the page as written, the warnings) stands for
// what the system's encode of the page would.
HRESULT EncodeJpegOutput(IWICImagingFactory* factory, const ImageType& type, const HostImage& image,
                         const ImageMetadata& metadata, const WriteSettings& settings, Bytes* encoded,
                         IStream* scratch, std::vector<EncodedPage>* written, std::vector<std::wstring>* warnings,
                         WriteNotes* notes)
{
    const ImagePage& page = image.pages[0];
    PageRows rows(page, settings.stripBytes);
    JpegWritten jpeg = {};
    HRESULT result = ChooseJpegOutput(image, metadata, settings, rows, &jpeg);
    if (FAILED(result))
        return result;
    const int streamed = scratch != nullptr;
    const SystemAsk ask = {&jpeg.choice, 0, settings.stripBytes};
    std::vector<TiffPageChoice> choices;  // of no JPEG
    std::vector<std::wstring> probeWarnings, again;
    JpegEncoderRecord* record = settings.jpegRecord;
    const int systemFirst = record == nullptr || !record->Refused(jpeg.choice, &jpeg.system);
    if (systemFirst) {
        Bytes probed;
        result = EncodeWithSystem(factory, type, streamed ? std::vector<ImagePage>{ProbePage(page, jpeg.choice.grey)}
                                                          : image.pages,
                                  metadata, &jpeg.choice, 0, streamed ? &probed : encoded, written, &choices,
                                  streamed ? &probeWarnings : warnings);
        if (FAILED(result))
            return result;
        (*written)[0].width = page.width;
        (*written)[0].height = page.height;
        const int honoured = SystemWroteChoice(SpanOf(streamed ? probed : *encoded), &jpeg);
        if (record != nullptr)
            record->Note(jpeg.choice, honoured, jpeg.system);
        if (honoured) {
            notes->choices.push_back(DescribeJpegOutput(jpeg));
            return streamed ? EncodeWithSystemInto(factory, type, image.pages, metadata, ask, scratch, written,
                                                   &choices, warnings)
                            : S_OK;
        }
        warnings->insert(warnings->end(), probeWarnings.begin(), probeWarnings.end());
    }
    const Resolution density = EncoderResolution(ContainerJpeg, metadata.pages[0]);
    int done = 0;
    if (streamed)
        result = WriteOwnJpeg(rows, density, &jpeg, scratch, &done);
    else
        done = EncodeOwnJpeg(rows, density, &jpeg, encoded);
    if (FAILED(result))
        return result;
    if (done && !systemFirst) {
        written->assign(1, EncodedPage{page.width, page.height, -1});
        if (page.channels == 4)
            warnings->push_back(alphaDropped);
    } else if (!done) {
        // The system's file, where it is not made yet; its warnings are told once.
        if (streamed)
            result = EncodeWithSystemInto(factory, type, image.pages, metadata, ask, scratch, written, &choices,
                                          systemFirst ? &again : warnings);
        else if (!systemFirst)
            result = EncodeWithSystem(factory, type, image.pages, metadata, &jpeg.choice, 0, encoded, written,
                                      &choices, warnings);
        warnings->push_back(NotAsChosenWarning(jpeg));
    }
    notes->choices.push_back(DescribeJpegOutput(jpeg));
    notes->platform = DescribeSystemJpegEncoder(jpeg);
    return result;
}

HRESULT Encode(IWICImagingFactory* factory, const ImageType& type, const HostImage& image,
               const ImageMetadata& metadata, const WriteSettings& settings, Bytes* encoded,
               std::vector<EncodedPage>* written, std::vector<TiffPageChoice>* choices,
               std::vector<std::wstring>* warnings, WriteNotes* notes)
{
    if (type.kind == ContainerJpeg)
        return EncodeJpegOutput(factory, type, image, metadata, settings, encoded, nullptr, written, warnings, notes);
    return EncodeWithSystem(factory, type, image.pages, metadata, nullptr, settings.tiffCompression, encoded, written,
                            choices, warnings);
}

// Writes the bytes into the file at `path`, which exists and is empty.
HRESULT WriteFileBytes(IWICImagingFactory* factory, const std::wstring& path, ByteSpan bytes,
                       const OutputFault& fault)
{
    ComRef<IWICStream> file;
    ComRef<IStream> stream;
    HRESULT result = factory->CreateStream(file.Out());
    if (SUCCEEDED(result))
        result = file->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
    if (SUCCEEDED(result) && !MakeOutputStream(file.object, fault, stream.Out()))
        result = E_OUTOFMEMORY;
    ULONG done = 0;
    if (SUCCEEDED(result))
        result = stream->Write(bytes.data, ULONG(bytes.size), &done);
    if (SUCCEEDED(result))
        result = stream->Commit(STGC_DEFAULT);
    // A failed write names the cause better than what came after it.
    if (stream.object != nullptr && FAILED(OutputStreamError(stream.object)))
        return OutputStreamError(stream.object);
    return result;
}

std::wstring NotKeptWarning(ImageContainer output, const std::vector<std::string>& notKept)
{
    std::wstring list;
    for (const std::string& item : notKept)
        list += (list.empty() ? L"" : L"; ") + WidenNote(item);
    return L"not kept in the " + WidenNote(ContainerName(output)) + L" file: " + list;
}

void CarryWarnings(ImageContainer output, int carried, const std::vector<std::string>& notKept,
                   std::vector<std::wstring>* warnings)
{
    if (!carried)
        warnings->push_back(L"the encoder's file is not as expected, so it is written without the metadata");
    if (!notKept.empty())
        warnings->push_back(NotKeptWarning(output, notKept));
}

// The temporary file beside the output that the image is written into
// before it replaces it, so that a failure never leaves a partial image
// behind or spoils an existing one.
int MakeTemporary(const std::wstring& path, const OutputFault& fault, wchar_t* temporary, std::wstring* error)
{
    if (fault.readOnlyFolder)
        SetLastError(ERROR_ACCESS_DENIED);
    if (fault.readOnlyFolder || !GetTempFileNameW(FolderOf(path).c_str(), L"mh", 0, temporary)) {
        *error = L"cannot be written: " + DescribeLastError();
        return 0;
    }
    return 1;
}

int ReplaceWith(const wchar_t* temporary, const std::wstring& path, HRESULT result, std::wstring* error)
{
    if (SUCCEEDED(result) &&
        !MoveFileExW(temporary, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        result = HRESULT_FROM_WIN32(GetLastError());
    if (FAILED(result)) {
        DeleteFileW(temporary);
        *error = L"cannot be written: " + DescribeResult(result);
        return 0;
    }
    return 1;
}

// A stream over `file`, which it then owns, through which writes go as
// `fault` says.
HRESULT FaultedFileStream(HANDLE file, const OutputFault& fault, IStream** stream)
{
    ComRef<IStream> plain;
    if (file == INVALID_HANDLE_VALUE)
        return HRESULT_FROM_WIN32(GetLastError());
    if (!MakeFileStream(file, plain.Out()) || !MakeOutputStream(plain.object, fault, stream))
        return E_OUTOFMEMORY;
    return S_OK;
}

// A streamed image's pages encoded from their spools, into a scratch file
// beside the output, and from there into the temporary file: with the
// metadata spliced in, a TIFF's pages compressed where the encoder did not.
HRESULT WriteStreamedFile(IWICImagingFactory* factory, const wchar_t* temporary, const std::wstring& path,
                          const ImageType& type, const HostImage& image, const ImageMetadata& metadata,
                          const WriteSettings& settings, std::wstring* failure, std::vector<std::wstring>* warnings,
                          WriteNotes* notes)
{
    ComRef<IStream> file, scratch;
    HRESULT result = FaultedFileStream(CreateFileW(temporary, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                                   FILE_ATTRIBUTE_NORMAL, nullptr),
                                       settings.fault, file.Out());
    if (SUCCEEDED(result))
        result = FaultedFileStream(CreateScratchFile(FolderOf(path), L"mhw"), settings.fault, scratch.Out());
    std::vector<EncodedPage> written;
    std::vector<TiffPageChoice> choices;
    std::vector<std::string> notKept;
    int carried = 0;
    if (SUCCEEDED(result) && type.kind == ContainerJpeg)
        result = EncodeJpegOutput(factory, type, image, metadata, settings, nullptr, scratch.object, &written,
                                  warnings, notes);
    else if (SUCCEEDED(result))
        result = EncodeWithSystemInto(factory, type, image.pages, metadata,
                                      SystemAsk{nullptr, settings.tiffCompression, settings.stripBytes},
                                      scratch.object, &written, &choices, warnings);
    if (SUCCEEDED(result) && type.kind == ContainerTiff) {
        std::vector<TiffPageTarget> targets;
        std::vector<uint32_t> stored;
        for (const TiffPageChoice& choice : choices)
            targets.push_back(choice.target);
        int sound = 0;
        result = RecompressTiffStream(scratch.object, targets, file.object, &sound, &stored);
        if (SUCCEEDED(result) && !sound)
            *failure = noPixels;
        const std::string warning = SUCCEEDED(result) && sound ? TiffCompressionWarning(choices, stored) : "";
        if (!warning.empty())
            warnings->push_back(WidenNote(warning));
        if (SUCCEEDED(result) && sound)
            result = SpliceTiffInPlace(metadata, written, file.object, &carried, &notKept);
    } else if (SUCCEEDED(result)) {
        result = SpliceCopy(metadata, type.kind, written, scratch.object, file.object, &carried, &notKept);
    }
    if (SUCCEEDED(result))
        result = file->Commit(STGC_DEFAULT);
    // A failed write names the cause better than what came after it.
    if (scratch.object != nullptr && FAILED(OutputStreamError(scratch.object)))
        return OutputStreamError(scratch.object);
    if (file.object != nullptr && FAILED(OutputStreamError(file.object)))
        return OutputStreamError(file.object);
    if (SUCCEEDED(result) && failure->empty())
        CarryWarnings(type.kind, carried, notKept, warnings);
    return result;
}

int WriteStreamed(IWICImagingFactory* factory, const std::wstring& path, const ImageType& type,
                  const HostImage& image, const ImageMetadata& metadata, const WriteSettings& settings,
                  std::wstring* error, std::vector<std::wstring>* warnings, WriteNotes* notes)
{
    wchar_t temporary[MAX_PATH * 4];
    if (!MakeTemporary(path, settings.fault, temporary, error))
        return 0;
    std::wstring failure;
    const HRESULT result =
        WriteStreamedFile(factory, temporary, path, type, image, metadata, settings, &failure, warnings, notes);
    if (SUCCEEDED(result) && !failure.empty()) {
        DeleteFileW(temporary);
        *error = failure;
        return 0;
    }
    return ReplaceWith(temporary, path, result, error);
}

// The input's thumbnail showed the picture before filtering; the EXIF data
// of a JPEG or a PNG gets one of the filtered picture, made of its first
// page, held or from its spool. Without one, the writer names the thumbnail
// as not kept.
const ImageMetadata* WithThumbnail(const ImageType& type, const HostImage& image, const ImageMetadata* metadata,
                                   ImageMetadata* thumbnailed)
{
    if ((type.kind != ContainerJpeg && type.kind != ContainerPng) || !metadata->exifThumbnail ||
        metadata->exif.empty() || image.pages.empty())
        return metadata;
    *thumbnailed = *metadata;
    const ImagePage& page = image.pages[0];
    if (!page.spool) {
        MakeExifThumbnail(page.pixels.data(), page.width, page.height, page.channels, &thumbnailed->thumbnail);
        return thumbnailed;
    }
    RowSpool& spool = *page.spool;
    ExifThumbnailSums sums(spool.Width(), spool.Height(), spool.Channels());
    const size_t stride = size_t(spool.Width()) * size_t(spool.Channels());
    const int strip = int(std::clamp<size_t>((size_t(4) << 20) / std::max<size_t>(stride, 1), 1, 4096));
    std::vector<unsigned char> rows(size_t(strip) * stride);
    for (int first = 0; first < spool.Height(); first += strip) {
        const int count = std::min(strip, spool.Height() - first);
        if (!spool.Read(first, count, rows.data()))
            return thumbnailed;
        sums.AddRows(first, count, rows.data());
    }
    sums.Encode(&thumbnailed->thumbnail);
    return thumbnailed;
}

}  // namespace

int WriteImage(const std::wstring& path, const HostImage& image, const WriteSettings& settings,
               std::wstring* error, std::vector<std::wstring>* warnings, WriteNotes* notes)
{
    WriteNotes unasked;
    if (notes == nullptr)
        notes = &unasked;
    const ImageType* type = TypeOf(path);
    if (type == nullptr) {
        *error = std::wstring(L"unknown image type: the name must end in ") + ImageExtensions();
        return 0;
    }
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *error = L"cannot be written: the file is read-only";
        return 0;
    }
    // An image made by the program itself, not read, has no metadata.
    ImageMetadata made;
    const ImageMetadata* metadata = &image.metadata;
    if (image.metadata.pages.size() != image.pages.size()) {
        made.pages.resize(image.pages.size());
        metadata = &made;
    }
    ComRef<IWICImagingFactory> factory;
    Bytes encoded, spliced;
    std::vector<EncodedPage> written;
    std::vector<TiffPageChoice> choices;
    HRESULT result = MakeImagingFactory(factory.Out());
    ImageMetadata thumbnailed;
    try {
        metadata = WithThumbnail(*type, image, metadata, &thumbnailed);
    } catch (const std::bad_alloc&) {
        *error = L"cannot be written: not enough memory for the metadata";
        return 0;
    }
    if (SUCCEEDED(result) && IsStreamed(image))
        return WriteStreamed(factory.object, path, *type, image, *metadata, settings, error, warnings, notes);
    if (SUCCEEDED(result))
        result = Encode(factory.object, *type, image, *metadata, settings, &encoded, &written, &choices, warnings,
                        notes);
    if (FAILED(result)) {
        *error = L"cannot be written: " + DescribeResult(result);
        return 0;
    }
    if (type->kind == ContainerTiff && !CompressTiffPages(choices, &encoded, error, warnings))
        return 0;
    // Everything but the resolution is spliced into the encoder's file at the
    // level of its container, on every platform, even where an imaging
    // component could write some of it itself: the code that users run is
    // then the code that the tests run here.
    std::vector<std::string> notKept;
    int carried = 0;
    try {
        carried = CarryMetadata(*metadata, type->kind, written, SpanOf(encoded), &spliced, &notKept);
    } catch (const std::bad_alloc&) {
        *error = L"cannot be written: not enough memory for the metadata";
        return 0;
    }
    if (!carried)
        spliced.swap(encoded);
    Bytes().swap(encoded);
    CarryWarnings(type->kind, carried, notKept, warnings);

    wchar_t temporary[MAX_PATH * 4];
    if (!MakeTemporary(path, settings.fault, temporary, error))
        return 0;
    return ReplaceWith(temporary, path, WriteFileBytes(factory.object, temporary, SpanOf(spliced), settings.fault),
                       error);
}
