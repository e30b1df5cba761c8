// Where one image's time goes in monohost, under Wine or Windows: reading it
// (ReadImage), the module's dialog (from the call to its first progress
// message, answered with OK by the host's timer), the module's filter run
// (from then to FilterProc's return) and writing it (WriteImage, through the
// temporary file, in the input's own format). Medians of `runs`. For a PNG
// it then encodes the filtered pixels into memory with each of the PNG
// encoder's filter options and shows the time (median of `runs`) and size of each.
// Usage: image_steps_bench IMAGE MODE [runs]   (MODE as --mode takes it)
#include <windows.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "host/imaging/com_ref.h"
#include "host/cli/console.h"
#include "host/module/dialog_answer.h"
#include "host/module/filter_call.h"
#include "host/module/filter_module.h"
#include "host/cli/page_picture.h"
#include "host/cli/progress.h"
#include "host/imaging/memory_stream.h"
#include "host/module/settings_file.h"
#include "host/imaging/image_reader.h"
#include "host/imaging/image_writer.h"
#include "host/imaging/imaging.h"

namespace {

// Cuts each UTF-16 unit to one char without a code page conversion. ASCII text comes through
// unchanged.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

struct PngFilter {
    WICPngFilterOption option;
    const char* name;
};

// The position in this table is also the index into times and sizes in wmain, so an option added
// here is measured and printed without further changes.
const PngFilter pngFilters[] = {
    {WICPngFilterUnspecified, "unspecified (the encoder's choice)"},
    {WICPngFilterNone, "none"},
    {WICPngFilterSub, "sub"},
    {WICPngFilterUp, "up"},
    {WICPngFilterAverage, "average"},
    {WICPngFilterPaeth, "paeth"},
    {WICPngFilterAdaptive, "adaptive"},
};

// The image as monohost's encoder gets it (8-bit grey when `grey` holds its
// pixels), into the memory stream monohost encodes into, with one filter
// option; 0 when the encoder refused.
int EncodePng(IWICImagingFactory* factory, const ImagePage& image, const std::vector<unsigned char>& grey,
              WICPngFilterOption option, double* seconds, unsigned long long* bytes)
{
    // Every step below runs only if the ones before it succeeded, so result keeps the first
    // failure and the rest is passed over.
    ComRef<IStream> stream;
    ComRef<IWICBitmapEncoder> encoder;
    ComRef<IWICBitmapFrameEncode> frame;
    ComRef<IPropertyBag2> properties;
    // The clock starts before the stream exists, so setting up the stream and encoder counts
    // towards the time, not only the compression.
    const double start = Seconds();
    HRESULT result = MakeMemoryStream(stream.Out()) ? S_OK : E_OUTOFMEMORY;
    if (SUCCEEDED(result))
        result = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Out());
    if (SUCCEEDED(result))
        result = encoder->Initialize(stream.object, WICBitmapEncoderNoCache);
    if (SUCCEEDED(result))
        result = encoder->CreateNewFrame(frame.Out(), properties.Out());
    // The filter option travels as a named property of type VT_UI1. It has to be written before
    // frame->Initialize, which reads the property bag; set afterwards it would have no effect.
    PROPBAG2 name = {};
    name.pstrName = const_cast<LPOLESTR>(L"FilterOption");
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_UI1;
    value.bVal = BYTE(option);
    if (SUCCEEDED(result))
        result = properties->Write(1, &name, &value);
    if (SUCCEEDED(result))
        result = frame->Initialize(properties.object);
    if (SUCCEEDED(result))
        result = frame->SetSize(image.width, image.height);
    // A non-empty grey plane wins over the channel count; otherwise four channels mean BGRA and
    // anything else BGR.
    const GUID wanted = !grey.empty()           ? GUID_WICPixelFormat8bppGray
                        : image.channels == 4 ? GUID_WICPixelFormat32bppBGRA
                                              : GUID_WICPixelFormat24bppBGR;
    GUID format = wanted;
    if (SUCCEEDED(result))
        result = frame->SetPixelFormat(&format);
    // SetPixelFormat may succeed and yet put a different, nearest supported format into its
    // argument. The pixels below are laid out for the wanted one, so a substitute counts as a
    // refusal.
    if (SUCCEEDED(result) && format != wanted)
        result = WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    // Rows are packed without padding: a picture 1000 pixels wide has a stride of 1000 bytes in
    // grey, 3000 in BGR and 4000 in BGRA.
    const UINT stride = UINT(image.width * (grey.empty() ? image.channels : 1));
    const unsigned char* pixels = grey.empty() ? image.pixels.data() : grey.data();
    if (SUCCEEDED(result))
        result = frame->WritePixels(UINT(image.height), stride, stride * UINT(image.height),
                                    const_cast<BYTE*>(pixels));
    // The frame must be committed before the encoder, which finishes the file around it.
    if (SUCCEEDED(result))
        result = frame->Commit();
    if (SUCCEEDED(result))
        result = encoder->Commit();
    *seconds = Seconds() - start;
    // The size is asked for after the clock has stopped. On failure status stays zeroed and the
    // caller gets 0 bytes.
    STATSTG status = {};
    if (SUCCEEDED(result))
        result = stream->Stat(&status, STATFLAG_NONAME);
    *bytes = status.cbSize.QuadPart;
    return SUCCEEDED(result);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    int mode = 0;
    if (argc < 3 || argc > 4 || !ModeFromName(argv[2], &mode)) {
        fprintf(stderr, "usage: image_steps_bench IMAGE MODE [runs]\n");
        return 1;
    }
    // At least one run, even for "0" or text that isn't a number: Median reads an element and
    // can't take an empty list, and image must hold a page after the loop.
    const int runs = argc == 4 ? std::max(1, _wtoi(argv[3])) : 3;
    const std::wstring input = argv[1];
    // Includes the dot. It gives the output the input's format and decides at the end whether the
    // PNG options are measured.
    const std::wstring extension = input.substr(input.find_last_of(L'.'));
    std::wstring error;
    std::vector<std::wstring> warnings;
    FilterModule module;
    if (!StartImaging() || !StartHostWindow() || !LoadFilterModule(DefaultModulePath(), &module, &error)) {
        fprintf(stderr, "image_steps_bench: cannot start: %s\n", Narrow(error).c_str());
        return 1;
    }
    wchar_t temporary[MAX_PATH];
    GetTempPathW(MAX_PATH, temporary);
    const std::wstring folder = std::wstring(temporary) + L"image_steps_bench_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring settingsFolder = folder + L"\\";
    const std::wstring output = folder + L"\\out" + extension;
    // Written once, before the loop: every run uses the same mode and values.
    if (!WriteSettingsFile(settingsFolder, HostSettings{mode, 30, 100}, &error)) {
        fprintf(stderr, "image_steps_bench: %s\n", Narrow(error).c_str());
        return 1;
    }
    std::string directory(settingsFolder.begin(), settingsFolder.end());

    std::vector<double> reads, dialogs, filters, writes;
    HostImage image;
    for (int run = 0; run < runs; ++run) {
        // Each run decodes the file afresh into an empty image, so the filter starts from the
        // original pixels and not from the previous run's result. The last run's image outlives
        // the loop and supplies the pixels for the PNG part.
        image = HostImage{};
        warnings.clear();
        double start = Seconds();
        if (!ReadImage(input, &image, &error, &warnings)) {
            fprintf(stderr, "image_steps_bench: %s\n", Narrow(error).c_str());
            return 1;
        }
        reads.push_back(Seconds() - start);
        ImageLines unshown(1);  // the progress bar's, held and never written
        // Points into image, so it is made only after ReadImage has filled the pages, and anew in
        // each run. Only the first page is filtered.
        PagePicture picture(&image.pages[0]);
        ProgressBar bar(L"", &unshown);
        const FilterOutcome outcome = CallFilterProc(module, &picture, &bar, directory, AnswerOk);
        if (!outcome.finished) {
            fprintf(stderr, "image_steps_bench: the module did not filter the image\n");
            return 1;
        }
        // Both times come from the one call, split at the first progress message; this loop's own
        // clock doesn't measure them.
        dialogs.push_back(outcome.dialogSeconds);
        filters.push_back(outcome.filterSeconds);
        start = Seconds();
        if (!WriteImage(output, image, WriteSettings{}, &error, &warnings)) {
            fprintf(stderr, "image_steps_bench: %s\n", Narrow(error).c_str());
            return 1;
        }
        writes.push_back(Seconds() - start);
    }
    WIN32_FILE_ATTRIBUTE_DATA written = {};
    // The size has to be read before the file is deleted. The two files go before the folder,
    // since RemoveDirectoryW removes only an empty one.
    GetFileAttributesExW(output.c_str(), GetFileExInfoStandard, &written);
    DeleteFileW(output.c_str());
    DeleteFileW(SettingsFilePath(settingsFolder).c_str());
    RemoveDirectoryW(folder.c_str());

    // The sum of the four medians, not the median of whole runs, so that the percentages add up to
    // 100. Medians of 0.2, 0.1, 0.3 and 0.4 s make 1.0 s, and reading gets 20 %.
    const double total = Median(reads) + Median(dialogs) + Median(filters) + Median(writes);
    printf("%s, %d x %d, mode %d, medians of %d runs:\n", Narrow(input).c_str(), image.pages[0].width, image.pages[0].height, mode,
           runs);
    const struct {
        const char* step;
        double seconds;
    } steps[] = {{"read (decode)", Median(reads)},
                 {"dialog (to the first row)", Median(dialogs)},
                 {"module (filter run)", Median(filters)},
                 {"write (encode, temporary file, rename)", Median(writes)}};
    for (const auto& step : steps)
        printf("  %-40s %8.3f s  %5.1f %%\n", step.step, step.seconds, 100 * step.seconds / total);
    printf("  output %lu bytes\n", written.nFileSizeLow);

    // Compared without regard to case, so ".PNG" counts as well.
    if (_wcsicmp(extension.c_str(), L".png") == 0) {
        IWICImagingFactory* factory = nullptr;
        CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                         reinterpret_cast<void**>(&factory));
        std::vector<unsigned char> grey;
        // Judging by the uses below, an empty plane afterwards means the picture is in colour, and
        // EncodePng then takes the page's own pixels.
        GreyPlane(image.pages[0], &grey);
        printf("PNG filter options on the filtered pixels (%s), into memory, medians of %d runs:\n",
               grey.empty() ? "colour" : "8-bit grey", runs);
        // Interleaved runs, so that a change of the machine's load falls on every option.
        std::vector<std::vector<double>> times(sizeof pngFilters / sizeof pngFilters[0]);
        std::vector<unsigned long long> sizes(times.size());
        for (int run = 0; run < runs; ++run) {
            for (size_t i = 0; i < times.size(); ++i) {
                double seconds = 0;
                // Only successful encodes leave a time. Without a factory nothing is encoded, and
                // every option is listed as refused.
                if (factory != nullptr && EncodePng(factory, image.pages[0], grey, pngFilters[i].option, &seconds, &sizes[i]))
                    times[i].push_back(seconds);
            }
        }
        for (size_t i = 0; i < times.size(); ++i) {
            // This check also keeps an empty list away from Median.
            if (times[i].empty())
                printf("  %-36s refused by the encoder\n", pngFilters[i].name);
            else
                printf("  %-36s %8.3f s  %10llu bytes\n", pngFilters[i].name, Median(times[i]), sizes[i]);
        }
        // The factory is a plain pointer, so it is released by hand, before StopImaging ends the
        // imaging work.
        if (factory != nullptr)
            factory->Release();
    }
    StopHostWindow();
    StopImaging();
    return 0;
}
