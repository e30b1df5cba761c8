// monohost's own JPEG encoder on a 12-megapixel picture, under Wine or
// Windows: seconds a megapixel for each sampling and for one grey channel at
// a quality (median of `runs`), alone and with `threads` encoding side by
// side as a batch's workers do; beside it the system's encoder on the same
// pixels, into memory, which monohost runs first.
// Usage: jpeg_encoder_bench [IMAGE [quality [runs [threads]]]]
//   (no IMAGE, or "-": a drawn picture of 4000 x 3000)
#include <windows.h>
#include <wincodec.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_clock.h"
#include "host/imaging/com_ref.h"
#include "host/imaging/image_reader.h"
#include "host/imaging/imaging.h"
#include "host/imaging/jpeg_encoder.h"
#include "host/imaging/memory_stream.h"

namespace {

// Sky, ridges and meadow with a camera's grain: what a photograph's blocks hold.
ImagePage DrawnPicture(int width, int height)
{
    // Rows are packed without padding, and each pixel is stored blue, green, red.
    ImagePage page = {width, height, 3, std::vector<unsigned char>(size_t(width) * size_t(height) * 3)};
    // A fixed start makes the grain, and so the picture, the same at every launch, which keeps
    // timings and byte counts comparable.
    unsigned noise = 7;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            // The top four bits give 0 to 15, so the grain runs from -8 to 7; the low bits of such
            // a generator repeat in short cycles.
            const int grain = int(noise >> 28) - 8;
            // The two waves together move the ridge at most 160 rows from mid-height: between rows
            // 1340 and 1660 of a picture 3000 high.
            const int ridge = height / 2 + int(120.0 * std::sin(x / 300.0) + 40.0 * std::sin(x / 37.0));
            unsigned char* pixel = &page.pixels[(size_t(y) * size_t(width) + size_t(x)) * 3];
            const int sky = y < ridge;
            const int b = sky ? 230 - y * 80 / height : 40 + (x * 7 + y * 3) % 50;
            const int g = sky ? 190 - y * 60 / height : 120 + (x ^ y) % 60;
            const int r = sky ? 140 - y * 50 / height : 70 + (x + 2 * y) % 40;
            pixel[0] = (unsigned char)std::min(255, std::max(0, b + grain));
            pixel[1] = (unsigned char)std::min(255, std::max(0, g + grain));
            pixel[2] = (unsigned char)std::min(255, std::max(0, r + grain));
        }
    return page;
}

size_t EncodeOwn(const ImagePage& page, const std::vector<unsigned char>& grey, int quality, JpegSampling sampling,
                 int asGrey)
{
    Bytes file;
    const JpegEncoding encoding = {quality, sampling, {1, 300, 300}};
    if (asGrey)
        EncodeJpeg(grey.data(), page.width, page.height, 1, size_t(page.width), encoding, &file);
    else
        EncodeJpeg(page.pixels.data(), page.width, page.height, 3, size_t(page.width) * 3, encoding, &file);
    return file.size();
}

// Takes neither quality nor sampling: the property bag goes to the frame as it came, so the
// system's encoder works at its defaults and the colour rows of the table repeat the same work
// here. The calls keep WIC's order: the encoder is initialised before its frame is made, the frame
// before it gets size, format and pixels, and the frame is committed before the encoder.
size_t EncodeSystem(IWICImagingFactory* factory, const ImagePage& page, const std::vector<unsigned char>& grey,
                    int asGrey)
{
    ComRef<IStream> memory;
    ComRef<IWICBitmapEncoder> encoder;
    ComRef<IWICBitmapFrameEncode> frame;
    ComRef<IPropertyBag2> properties;
    MakeMemoryStream(memory.Out());
    factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, encoder.Out());
    encoder->Initialize(memory.object, WICBitmapEncoderNoCache);
    encoder->CreateNewFrame(frame.Out(), properties.Out());
    frame->Initialize(properties.object);
    frame->SetSize(UINT(page.width), UINT(page.height));
    // SetPixelFormat writes back the format the encoder settled on, so it needs a variable and not
    // the constant itself.
    GUID format = asGrey ? GUID_WICPixelFormat8bppGray : GUID_WICPixelFormat24bppBGR;
    frame->SetPixelFormat(&format);
    const UINT stride = UINT(page.width) * (asGrey ? 1 : 3);
    // WritePixels takes a non-const pointer but only reads through it; the same pixels serve every
    // run.
    BYTE* pixels = const_cast<BYTE*>(asGrey ? grey.data() : page.pixels.data());
    frame->WritePixels(UINT(page.height), stride, stride * UINT(page.height), pixels);
    frame->Commit();
    encoder->Commit();
    // Asked for no name, Stat allocates no string that would have to be freed here.
    STATSTG status = {};
    memory->Stat(&status, STATFLAG_NONAME);
    return size_t(status.cbSize.QuadPart);
}

struct Run {
    const char* name;
    JpegSampling sampling;
    int grey;
};

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring path = argc > 1 ? argv[1] : L"-";
    const int quality = argc > 2 ? _wtoi(argv[2]) : 90;
    const int runs = argc > 3 ? _wtoi(argv[3]) : 3;
    const int threads = argc > 4 ? _wtoi(argv[4]) : 4;
    StartImaging();
    ImagePage page;
    if (path == L"-") {
        page = DrawnPicture(4000, 3000);
    } else {
        HostImage image;
        std::wstring error;
        std::vector<std::wstring> warnings;
        if (!ReadImage(path, &image, &error, &warnings)) {
            fwprintf(stderr, L"%ls: %ls\n", path.c_str(), error.c_str());
            return 1;
        }
        page = image.pages[0];
        if (page.channels == 4) {
            // Drops the fourth byte of each pixel in place. Pixel i moves from byte 4i down to 3i,
            // so going upwards overwrites nothing still needed; source and target can overlap
            // (bytes 4 to 6 go to 3 to 5), hence memmove.
            for (size_t i = 0; i < size_t(page.width) * size_t(page.height); ++i)
                memmove(&page.pixels[i * 3], &page.pixels[i * 4], 3);
            page.pixels.resize(size_t(page.width) * size_t(page.height) * 3);
            page.channels = 3;
        }
    }
    std::vector<unsigned char> grey(size_t(page.width) * size_t(page.height));
    // The grey plane is just the green byte of each pixel, which keeps the picture's detail
    // without a conversion.
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = page.pixels[i * 3 + 1];
    const double megapixels = double(page.width) * page.height / 1e6;
    printf("%d x %d (%.1f MP), quality %d, median of %d; side by side: %d threads\n", page.width, page.height,
           megapixels, quality, runs, threads);
    printf("%-10s %12s %12s %14s %12s %14s\n", "encoding", "own s/MP", "own bytes", "side by side", "system s/MP",
           "system bytes");
    ComRef<IWICImagingFactory> factory;
    MakeImagingFactory(factory.Out());
    const Run table[] = {{"4:4:4", Sampling444, 0}, {"4:2:2", Sampling422, 0}, {"4:2:0", Sampling420, 0},
                         {"4:4:0", Sampling440, 0}, {"grey", Sampling420, 1}};
    for (const Run& run : table) {
        std::vector<double> own, system, together;
        size_t ownBytes = 0, systemBytes = 0;
        for (int i = 0; i < runs; ++i) {
            double start = Seconds();
            ownBytes = EncodeOwn(page, grey, quality, run.sampling, run.grey);
            own.push_back(Seconds() - start);
            start = Seconds();
            systemBytes = EncodeSystem(factory.object, page, grey, run.grey);
            system.push_back(Seconds() - start);
            // Each thread its own encoding of the same pixels, as workers
            // write the images of a batch.
            std::vector<double> each(static_cast<size_t>(threads));
            // Every thread writes its own element of a vector sized beforehand, and the elements
            // are read only after the joins, so no lock is needed.
            std::vector<std::thread> workers;
            for (int t = 0; t < threads; ++t)
                workers.emplace_back([&, t] {
                    // The clock starts inside the thread, which leaves out the cost of creating
                    // it; t is captured by value because the loop goes on changing it.
                    const double begin = Seconds();
                    EncodeOwn(page, grey, quality, run.sampling, run.grey);
                    each[size_t(t)] = Seconds() - begin;
                });
            for (std::thread& worker : workers)
                worker.join();
            // The slowest thread stands for the whole round.
            together.push_back(*std::max_element(each.begin(), each.end()));
        }
        // The side by side figure is the time for one picture while the others are encoded too,
        // not divided by the threads: 1.2 s on 12 megapixels prints 0.1000, though four threads
        // made four pictures in it.
        printf("%-10s %12.4f %12zu %14.4f %12.4f %14zu\n", run.name, Median(own) / megapixels, ownBytes,
               Median(together) / megapixels, Median(system) / megapixels, systemBytes);
    }
    StopImaging();
    return 0;
}
