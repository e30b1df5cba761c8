#pragma once
// A streamed page served to the module: the rows it asks for come from the
// image's decoder a strip at a time, and the rows it hands back go into the
// page's spool, each with the alpha it had. The page comes out as a page held
// whole and filtered in place would: a row the module asks for again after
// handing it back is the one it handed back, and a row it never hands back
// stays as it was.
#include <memory>
#include <string>
#include <vector>

#include "host/imaging/host_image.h"
#include "host/imaging/image_source.h"
#include "host/imaging/row_spool.h"
#include "host/module/filter_call.h"

class StreamedPicture : public FilterPicture {
public:
    // `source` has the page selected; the spool keeps at most `memoryBytes`
    // of it in memory, and the rest in a file in `folder`. With
    // `alphaIfAny`, the page keeps its alpha only when a pixel has some.
    StreamedPicture(ImageSource* source, ImagePage* page, int alphaIfAny, long long memoryBytes,
                    const std::wstring& folder, const OutputFault& fault);

    void GetPixels(int row, int first, int count, unsigned char* pixels) override;
    void PutPixels(int row, int first, int count, const unsigned char* pixels) override;
    // The rows not handed back go into the spool as they were, and the page
    // gets it: 1, or 0 and *error says what went wrong (a row that could not
    // be decoded, or spooled, which *ofOutput tells apart, or a stop of the run).
    int Finish(std::wstring* error, int* ofOutput);

private:
    int Spool(int upTo);
    int SourceRow(int row);
    int SpooledRow(int row);
    int Fail(const std::wstring& cause, int ofOutput = 0);
    int FailSpool();

    ImageSource* source;
    ImagePage* page;
    std::shared_ptr<RowSpool> spool;
    std::vector<unsigned char> row;  // one row at the page's channels
    int alphaIfAny;
    int alphaSeen = 0;  // a source pixel's alpha was not 255
    int spooled = 0;    // rows 0 to spooled - 1 are in the spool
    int failed = 0;
    int failedOnOutput = 0;
    std::wstring failure;
};
