#include "host/cli/streamed_picture.h"

#include <cstring>
#include <new>

#include "host/platform/error_text.h"
#include "host/platform/stop_request.h"

StreamedPicture::StreamedPicture(ImageSource* pageSource, ImagePage* servedPage, int keepsAlphaIfAny,
                                 long long memoryBytes, const std::wstring& folder, const OutputFault& fault)
    : source(pageSource), page(servedPage), alphaIfAny(keepsAlphaIfAny)
{
    width = page->width;
    height = page->height;
    try {
        spool = std::make_shared<RowSpool>(page->width, page->height, page->channels, memoryBytes, folder, fault);
        row.resize(size_t(page->width) * size_t(page->channels));
    } catch (const std::bad_alloc&) {
        Fail(L"cannot be read: not enough memory for a row of the image");
    }
}

int StreamedPicture::Fail(const std::wstring& cause, int ofOutput)
{
    if (!failed) {
        failure = cause;
        failedOnOutput = ofOutput;
    }
    failed = 1;
    return 0;
}

// The spool is written beside the output: its failure is the output's.
int StreamedPicture::FailSpool()
{
    return Fail(L"cannot be written: " + DescribeResult(spool->Error()), 1);
}

// The source's row `number` into `row`, at the page's channels.
int StreamedPicture::SourceRow(int number)
{
    const unsigned char* pixels = source->Row(number);
    if (pixels == nullptr)
        return Fail(source->Error());
    if (page->channels == source->RowChannels()) {
        memcpy(row.data(), pixels, row.size());
        for (size_t i = 3; page->channels == 4 && i < row.size() && !alphaSeen; i += 4)
            alphaSeen = row[i] != 255;
        return 1;
    }
    for (int x = 0; x < page->width; ++x)
        memcpy(&row[size_t(x) * 3], pixels + size_t(x) * 4, 3);
    return 1;
}

// The rows from `spooled` to `upTo` - 1, never handed back, go in as they were.
int StreamedPicture::Spool(int upTo)
{
    for (; spooled < upTo && !failed; ++spooled) {
        if (StopRequested())
            return Fail(L"not written: the run was stopped");
        if (SourceRow(spooled) && !spool->Write(spooled, row.data()))
            FailSpool();
    }
    return !failed;
}

// The spooled row `number` into `row`.
int StreamedPicture::SpooledRow(int number)
{
    if (!spool->Read(number, 1, row.data()))
        return FailSpool();
    return 1;
}

void StreamedPicture::GetPixels(int number, int first, int count, unsigned char* pixels)
{
    // After a stop the module only runs to its end: nothing more is decoded.
    if (failed || StopRequested())
        return;
    const unsigned char* from = row.data();
    if (number < spooled) {
        if (!SpooledRow(number))
            return;
    } else {
        from = source->Row(number);
        if (from == nullptr) {
            Fail(source->Error());
            return;
        }
    }
    const size_t step = size_t(number < spooled ? page->channels : source->RowChannels());
    if (step == 3) {
        memcpy(pixels, from + size_t(first) * 3, size_t(count) * 3);
        return;
    }
    for (int x = 0; x < count; ++x)
        memcpy(pixels + size_t(x) * 3, from + size_t(first + x) * step, 3);
}

void StreamedPicture::PutPixels(int number, int first, int count, const unsigned char* pixels)
{
    if (failed || StopRequested())
        return;
    const size_t channels = size_t(page->channels);
    // A whole row without alpha needs nothing of the row it replaces.
    const int whole = first == 0 && count == page->width && channels == 3;
    if (number < spooled ? !SpooledRow(number) : !Spool(number) || (!whole && !SourceRow(number)))
        return;
    if (whole) {
        memcpy(row.data(), pixels, row.size());
    } else {
        // The alpha stays as it was.
        for (int x = 0; x < count; ++x)
            memcpy(&row[size_t(first + x) * channels], pixels + size_t(x) * 3, 3);
    }
    if (!spool->Write(number, row.data())) {
        FailSpool();
        return;
    }
    if (number >= spooled)
        spooled = number + 1;
}

int StreamedPicture::Finish(std::wstring* error, int* ofOutput)
{
    if (!failed && StopRequested())
        Fail(L"not written: the run was stopped");
    if (!Spool(page->height)) {
        *error = failure;
        *ofOutput = failedOnOutput;
        return 0;
    }
    // Spooled with its alpha, written without where it has none.
    if (alphaIfAny && !alphaSeen)
        page->channels = 3;
    page->spool = spool;
    return 1;
}
