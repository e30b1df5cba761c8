#include "host/imaging/image_writer.h"

#include <windows.h>
#include <wincodec.h>

#include <climits>
#include <new>

#include "host/containers/metadata_carry.h"
#include "host/containers/tiff_compression.h"
#include "host/containers/tiff_recompress.h"
#include "host/imaging/com_ref.h"
#include "host/imaging/exif_thumbnail.h"
#include "host/imaging/frame_encoder.h"
#include "host/imaging/image_types.h"
#include "host/imaging/imaging.h"
#include "host/imaging/jpeg_output.h"
#include "host/imaging/memory_stream.h"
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
            *error = L"cannot be written: the encoder's TIFF file does not hold the pixels of every page";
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

// The system encoder's file, made in memory so that the metadata can go in
// before a byte of it reaches the disk; `jpeg`, for a JPEG, and the TIFF
// pages' compression are asked of it.
HRESULT EncodeWithSystem(IWICImagingFactory* factory, const ImageType& type, const std::vector<ImagePage>& pages,
                         const ImageMetadata& metadata, const JpegChoice* jpeg, uint32_t tiffCompression,
                         Bytes* encoded, std::vector<EncodedPage>* written, std::vector<TiffPageChoice>* choices,
                         std::vector<std::wstring>* warnings)
{
    ComRef<IStream> memory;
    ComRef<IWICBitmapEncoder> encoder;
    HRESULT result = MakeMemoryStream(memory.Out()) ? S_OK : E_OUTOFMEMORY;
    if (SUCCEEDED(result))
        result = factory->CreateEncoder(*type.container, nullptr, encoder.Out());
    if (SUCCEEDED(result))
        result = encoder->Initialize(memory.object, WICBitmapEncoderNoCache);
    const size_t count = HoldsPages(type.kind) ? pages.size() : 1;
    std::wstring alphaWarning;
    written->assign(count, EncodedPage{});
    choices->assign(count, TiffPageChoice{});
    for (size_t i = 0; i < count && SUCCEEDED(result); ++i)
        result = EncodePage(factory, encoder.object, type.kind, pages[i], metadata.pages[i], jpeg, tiffCompression,
                            &(*written)[i], &(*choices)[i], &alphaWarning);
    if (SUCCEEDED(result))
        result = encoder->Commit();
    if (SUCCEEDED(result))
        result = StreamBytes(memory.object, encoded);
    if (!alphaWarning.empty())
        warnings->push_back(alphaWarning);
    return result;
}

// A JPEG at the quality and sampling chosen for it (jpeg_output.h): the
// system's encoder first, unless the run has seen it write something else
// for the same choice; monohost's own where it did.
HRESULT EncodeJpegOutput(IWICImagingFactory* factory, const ImageType& type, const HostImage& image,
                         const ImageMetadata& metadata, const WriteSettings& settings, Bytes* encoded,
                         std::vector<EncodedPage>* written, std::vector<std::wstring>* warnings, WriteNotes* notes)
{
    const ImagePage& page = image.pages[0];
    JpegWritten jpeg = {};
    jpeg.choice = ChooseJpeg(image.jpegCoding, settings.jpegQuality);
    std::vector<unsigned char> grey;
    int greyPixels = 0;
    try {
        jpeg.choice.grey = GoesGrey(ContainerJpeg, page, metadata.pages[0].profile, &grey, &greyPixels);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    jpeg.choice.greyWithProfile = greyPixels && !jpeg.choice.grey;
    std::vector<TiffPageChoice> choices;  // of no JPEG
    JpegEncoderRecord* record = settings.jpegRecord;
    const int systemFirst = record == nullptr || !record->Refused(jpeg.choice, &jpeg.system);
    HRESULT result = S_OK;
    if (systemFirst) {
        result = EncodeWithSystem(factory, type, image.pages, metadata, &jpeg.choice, 0, encoded, written, &choices,
                                  warnings);
        if (FAILED(result))
            return result;
        const int honoured = SystemWroteChoice(SpanOf(*encoded), &jpeg);
        if (record != nullptr)
            record->Note(jpeg.choice, honoured, jpeg.system);
        if (honoured) {
            notes->choices.push_back(DescribeJpegOutput(jpeg));
            return S_OK;
        }
    }
    if (EncodeOwnJpeg(page, grey, EncoderResolution(ContainerJpeg, metadata.pages[0]), &jpeg, encoded)) {
        if (!systemFirst) {
            written->assign(1, EncodedPage{page.width, page.height, -1});
            if (page.channels == 4)
                warnings->push_back(alphaDropped);
        }
    } else {
        if (!systemFirst)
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
        return EncodeJpegOutput(factory, type, image, metadata, settings, encoded, written, warnings, notes);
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
    ImageMetadata thumbnailed;
    try {
        // The input's thumbnail showed the picture before filtering; the
        // EXIF data of a JPEG or a PNG gets one of the filtered picture.
        if ((type->kind == ContainerJpeg || type->kind == ContainerPng) && metadata->exifThumbnail &&
            !metadata->exif.empty()) {
            thumbnailed = *metadata;
            const ImagePage& page = image.pages[0];
            MakeExifThumbnail(page.pixels.data(), page.width, page.height, page.channels, &thumbnailed.thumbnail);
            metadata = &thumbnailed;
        }
        carried = CarryMetadata(*metadata, type->kind, written, SpanOf(encoded), &spliced, &notKept);
    } catch (const std::bad_alloc&) {
        *error = L"cannot be written: not enough memory for the metadata";
        return 0;
    }
    if (!carried) {
        spliced.swap(encoded);
        warnings->push_back(L"the encoder's file is not as expected, so it is written without the metadata");
    }
    Bytes().swap(encoded);
    if (!notKept.empty())
        warnings->push_back(NotKeptWarning(type->kind, notKept));

    // The image goes to a new file beside the target and replaces it only
    // when complete, so that a failure never leaves a partial image behind or
    // spoils an existing one.
    wchar_t temporary[MAX_PATH * 4];
    if (settings.fault.readOnlyFolder)
        SetLastError(ERROR_ACCESS_DENIED);
    if (settings.fault.readOnlyFolder || !GetTempFileNameW(FolderOf(path).c_str(), L"mh", 0, temporary)) {
        *error = L"cannot be written: " + DescribeLastError();
        return 0;
    }
    result = WriteFileBytes(factory.object, temporary, SpanOf(spliced), settings.fault);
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
