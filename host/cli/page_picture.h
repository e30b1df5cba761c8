#pragma once
// A decoded page served to the module: its blue-green-red pixels fetched and
// put back in place, the alpha of a four-channel page left as it was.
#include "host/module/filter_call.h"
#include "host/imaging/host_image.h"

class PagePicture : public FilterPicture {
public:
    explicit PagePicture(ImagePage* page);

    void GetPixels(int row, int first, int count, unsigned char* pixels) override;
    void PutPixels(int row, int first, int count, const unsigned char* pixels) override;

private:
    unsigned char* At(int row, int first) const;

    ImagePage* page;
};
