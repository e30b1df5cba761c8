/*
 * Turns a decoder's failure code into a message, and fetches the colour profile that only the
 * decoder can give. The two entry points share no state. The profile is read from the frame into a
 * buffer and passed to the page's metadata, and the notes that come back are widened into the
 * caller's warnings.
 */
#include "host/imaging/frame_decoding.h"

#include <cwchar>

#include "host/containers/metadata_carry.h"
#include "host/imaging/com_ref.h"
#include "host/imaging/host_image.h"
#include "host/imaging/imaging.h"
#include "host/platform/error_text.h"

namespace {

// The decoder's copy of a page's colour profile, or nothing.
Bytes DecodedProfile(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame)
{
    ComRef<IWICColorContext> context;
    UINT count = 0, size = 0;
    Bytes profile;
    // The size is asked for first with no buffer, and an oversized one is refused before anything
    // is allocated. A failure at any step looks the same to the caller as a picture without a
    // profile.
    if (FAILED(factory->CreateColorContext(context.Out())) ||
        FAILED(frame->GetColorContexts(1, &context.object, &count)) || count == 0 ||
        FAILED(context->GetProfileBytes(0, nullptr, &size)) || size == 0 || size > maxFileBytes)
        return profile;
    profile.resize(size);
    if (FAILED(context->GetProfileBytes(size, profile.data(), &size)))
        profile.clear();
    return profile;
}

}  // namespace

// A file that begins as an image format but cannot be decoded is damaged,
// whatever code the decoder gave.
std::wstring ReadFailure(HRESULT result, ImageContainer container, uint32_t sampleBits)
{
    wchar_t code[16];
    swprintf(code, 16, L" (0x%08lX)", static_cast<unsigned long>(result));
    // Memory and pixel format come before the container test, since neither means that the file is
    // damaged.
    if (result == E_OUTOFMEMORY)
        return L"cannot be read: not enough memory";
    if (result == WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT)
        return L"cannot be read: unsupported pixel format" +
               (sampleBits != 0 ? L" (" + std::to_wstring(sampleBits) + L" bits a sample)" : std::wstring());
    if (container != ContainerUnknown)
        return std::wstring(L"cannot be read: the file is damaged or truncated") + code;
    if (result == WINCODEC_ERR_COMPONENTNOTFOUND || result == WINCODEC_ERR_UNKNOWNIMAGEFORMAT)
        return L"cannot be read: not an image format this system can read";
    return L"cannot be read: " + DescribeResult(result);
}

void TakeFrameProfile(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, size_t page,
                      ImageMetadata* metadata, std::vector<std::wstring>* warnings)
{
    // `page` is not checked here, so it must index an existing entry of `pages`.
    if (!metadata->pages[page].profileInDecoder)
        return;
    std::vector<std::string> notes;
    const Bytes profile = DecodedProfile(factory, frame);
    TakeDecoderProfile(metadata, page, SpanOf(profile), &notes);
    for (const std::string& note : notes)
        warnings->push_back(WidenNote(note));
}
