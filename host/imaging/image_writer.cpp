#include "host/imaging/image_writer.h"

#include <windows.h>
#include <wincodec.h>

#include <climits>
#include <new>

#include "host/containers/metadata_carry.h"
#include "host/imaging/com_ref.h"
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

// The encoder's file, made in memory so that the metadata can go in before a
// byte of it reaches the disk. A JPEG's is held to the quality and sampling
// chosen for it (jpeg_output.h).
HRESULT Encode(IWICImagingFactory* factory, const ImageType& type, const HostImage& image,
               const ImageMetadata& metadata, const WriteSettings& settings, Bytes* encoded,
               std::vector<EncodedPage>* written, std::vector<std::wstring>* warnings, WriteNotes* notes)
{
    ComRef<IStream> memory;
    ComRef<IWICBitmapEncoder> encoder;
    HRESULT result = MakeMemoryStream(memory.Out()) ? S_OK : E_OUTOFMEMORY;
    if (SUCCEEDED(result))
        result = factory->CreateEncoder(*type.container, nullptr, encoder.Out());
    if (SUCCEEDED(result))
        result = encoder->Initialize(memory.object, WICBitmapEncoderNoCache);
    const size_t count = HoldsPages(type.kind) ? image.pages.size() : 1;
    std::wstring alphaWarning;
    JpegWritten jpeg = {};
    jpeg.choice = ChooseJpeg(image.jpegCoding, settings.jpegQuality);
    JpegChoice* choice = type.kind == ContainerJpeg ? &jpeg.choice : nullptr;
    written->assign(count, EncodedPage{});
    for (size_t i = 0; i < count && SUCCEEDED(result); ++i)
        result = EncodePage(factory, encoder.object, type.kind, image.pages[i], metadata.pages[i], choice,
                            &(*written)[i], &alphaWarning);
    if (SUCCEEDED(result))
        result = encoder->Commit();
    if (SUCCEEDED(result))
        result = StreamBytes(memory.object, encoded);
    if (!alphaWarning.empty())
        warnings->push_back(alphaWarning);
    if (SUCCEEDED(result) && choice != nullptr) {
        std::wstring warning;
        if (!KeepOrReencodeJpeg(image.pages[0], EncoderResolution(type.kind, metadata.pages[0]), &jpeg, encoded,
                                &warning))
            warnings->push_back(warning);
        notes->choices.push_back(DescribeJpegOutput(jpeg));
        notes->platform = DescribeSystemJpegEncoder(jpeg);
    }
    return result;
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
    HRESULT result = MakeImagingFactory(factory.Out());
    if (SUCCEEDED(result))
        result = Encode(factory.object, *type, image, *metadata, settings, &encoded, &written, warnings, notes);
    if (FAILED(result)) {
        *error = L"cannot be written: " + DescribeResult(result);
        return 0;
    }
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
