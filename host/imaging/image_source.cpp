/*
 * Decodes the pages of a streamed image row by row, holding one strip at a time. Open comes first:
 * it makes the decoder from the file, checks it against the pages that the read took from the
 * headers, and records each page's format and channels. SelectPage then prepares one page and
 * sizes its strip, and Row serves rows from that strip, decoding another when the row lies outside
 * it. The strip buffer is shared by the pages, so selecting a page or loading a strip ends the
 * life of earlier row pointers.
 */
#include "host/imaging/image_source.h"

#include <algorithm>
#include <new>

#include "host/imaging/frame_decoding.h"
#include "host/imaging/frame_rows.h"
#include "host/imaging/imaging.h"
#include "host/imaging/pixel_formats.h"
#include "host/imaging/stream_limits.h"

int ImageSource::Open(HostImage* opened, std::wstring* failure, std::vector<std::wstring>* warnings)
{
    // Kept for SelectPage and Row, so the HostImage must outlive its use here.
    image = opened;
    const ImageContainer container = opened->metadata.container;
    UINT frames = 0;
    HRESULT result = MakeImagingFactory(factory.Out());
    if (SUCCEEDED(result))
        result = factory->CreateDecoderFromFilename(image->streamedFrom.c_str(), nullptr, GENERIC_READ,
                                                    WICDecodeMetadataCacheOnDemand, decoder.Out());
    if (SUCCEEDED(result))
        result = decoder->GetFrameCount(&frames);
    if (FAILED(result)) {
        *failure = ReadFailure(result, container, image->sampleBits);
        return 0;
    }
    alphaIfAny.clear();
    formats.clear();
    facts.clear();
    if (frames != image->pages.size()) {
        *failure = L"cannot be read: its decoder finds " + std::to_wstring(frames) + L" pictures where its headers "
                   L"name " + std::to_wstring(image->pages.size());
        return 0;
    }
    std::wstring depth;
    for (UINT i = 0; i < frames; ++i) {
        ImagePage& page = opened->pages[i];
        ComRef<IWICBitmapFrameDecode> picture;
        // Opened only to learn whether the pixels can be converted and to get the page's warning;
        // SelectPage opens its own.
        FrameRows rows;
        UINT pictureWidth = 0, pictureHeight = 0;
        GUID format;
        result = decoder->GetFrame(i, picture.Out());
        if (SUCCEEDED(result))
            result = picture->GetSize(&pictureWidth, &pictureHeight);
        if (SUCCEEDED(result))
            result = picture->GetPixelFormat(&format);
        if (FAILED(result)) {
            *failure = ReadFailure(result, container, image->sampleBits);
            return 0;
        }
        // SelectPage and Row size the strip by the width and height of the headers, so a decoder
        // that disagrees is stopped here.
        if (pictureWidth != UINT(page.width) || pictureHeight != UINT(page.height)) {
            *failure = L"cannot be read: its decoder finds a picture of " + std::to_wstring(pictureWidth) + L" x " +
                       std::to_wstring(pictureHeight) + L" pixels where its headers name " +
                       std::to_wstring(page.width) + L" x " + std::to_wstring(page.height);
            return 0;
        }
        const FormatFacts pictureFacts = DescribeFormat(factory.object, format);
        if (depth.empty())
            depth = DepthWarning(pictureFacts);
        std::wstring pastEnd;
        if (!rows.Open(factory.object, picture.object, format, pictureFacts, pictureWidth, failure))
            return 0;
        result = rows.PastEndWarning(pictureHeight, &pastEnd);
        if (FAILED(result)) {
            *failure = ReadFailure(result, container, image->sampleBits);
            return 0;
        }
        if (!pastEnd.empty())
            warnings->push_back(pastEnd);
        formats.push_back(format);
        facts.push_back(pictureFacts);
        // A TIFF output keeps a bilevel picture bilevel.
        page.bilevel = format == GUID_WICPixelFormatBlackWhite;
        // A format with alpha keeps it. One without may still give some, from
        // a palette's transparent entry (or one the imaging component cannot
        // describe): the page keeps it only where a pixel has some, as a page
        // decoded whole does.
        page.channels = pictureFacts.transparent || IsIndexed(format) || !pictureFacts.known ? 4 : 3;
        // Marks a page given four channels though its format has no alpha of its own: a palette
        // without alpha gives 4 and 1, a format with alpha 4 and 0, a known plain one 3 and 0.
        alphaIfAny.push_back(!pictureFacts.transparent && page.channels == 4);
        TakeFrameProfile(factory.object, picture.object, i, &opened->metadata, warnings);
    }
    if (!depth.empty())
        warnings->push_back(depth);
    return 1;
}

int ImageSource::SelectPage(size_t page, long long stripBytes, std::wstring* failure)
{
    // The old rows go before the frame they were opened on, and the emptied strip range below
    // keeps Row from handing out rows of the page before.
    rows = std::make_unique<FrameRows>();
    frame.Reset();
    stripFirst = -1;
    stripCount = 0;
    width = image->pages[page].width;
    height = image->pages[page].height;
    HRESULT result = decoder->GetFrame(UINT(page), frame.Out());
    if (FAILED(result)) {
        *failure = ReadFailure(result, image->metadata.container, image->sampleBits);
        return 0;
    }
    if (!rows->Open(factory.object, frame.object, formats[page], facts[page], UINT(width), failure))
        return 0;
    rowChannels = rows->IsBgr() ? 3 : 4;
    // Needs rowChannels set just above: a row of 1000 pixels is 3000 bytes as blue-green-red and
    // 4000 with alpha.
    stripRows = StripRows(width, height, rowChannels, stripBytes);
    try {
        strip.assign(size_t(stripRows) * size_t(width) * size_t(rowChannels), 0);
    } catch (const std::bad_alloc&) {
        *failure = L"cannot be read: not enough memory for a strip of " + std::to_wstring(stripRows) + L" rows";
        return 0;
    }
    return 1;
}

// The caller keeps row within 0 to height - 1, after a SelectPage that succeeded.
const unsigned char* ImageSource::Row(int row)
{
    if (row < stripFirst || row >= stripFirst + stripCount) {
        // Strips on fixed rows, so that the preview's rows and the filter's
        // find the same ones.
        const int first = row / stripRows * stripRows;
        // With strips of 64 rows in a page of 150, row 70 loads rows 64 to 127, and row 149 loads
        // the last 22, from 128.
        const int count = std::min(stripRows, height - first);
        const HRESULT result = rowChannels == 3 ? rows->CopyBgr(UINT(first), UINT(count), strip.data())
                                                : rows->Copy(UINT(first), UINT(count), strip.data());
        if (FAILED(result)) {
            error = ReadFailure(result, image->metadata.container, image->sampleBits);
            // The failed decode may have overwritten part of the strip, so its old rows are
            // forgotten and the next call decodes again.
            stripFirst = -1;
            stripCount = 0;
            return nullptr;
        }
        stripFirst = first;
        stripCount = count;
    }
    return strip.data() + size_t(row - stripFirst) * size_t(width) * size_t(rowChannels);
}
