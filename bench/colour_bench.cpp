// Row conversion speed, natively, single thread, in megapixels per second:
// each mode through each instruction-set path, the plain per-pixel formulas,
// and beside them on the same picture a memcpy of its bytes and OpenCV's
// nearest conversions. Medians of repeated runs, ratios printed at the end.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/bench_image.h"
#include "colour/monotone.h"
#include "colour/transform_paths.h"

namespace {

// The state every benchmark here shares. main sizes the three byte buffers to benchBytes and fills
// source before anything is registered; the timed functions only borrow them. The cv::Mat members
// start empty: the first cvtColor into each allocates it, and later passes reuse that memory
// because size and type stay the same.
struct BenchImages {
    std::vector<unsigned char> source;  // never changed
    std::vector<unsigned char> work;    // refreshed from the source before every timed pass
    std::vector<unsigned char> target;
    cv::Mat hsv, grey, back;
};

// The benchmark functions get little more than the library's state object, so the buffers live at
// namespace scope.
BenchImages images;

// Every timed pass starts from the same bytes, just copied into `work`, so
// every contender meets its input in the same state of the caches.
void Refresh(benchmark::State& state)
{
    // Pausing keeps the copy out of the measured time. The refresh is needed because the
    // conversions work in place: without it the second pass would convert pixels that were already
    // converted.
    state.PauseTiming();
    memcpy(images.work.data(), images.source.data(), benchBytes);
    state.ResumeTiming();
}

// Call this after the timing loop, when iterations() holds the number of passes done. kIsRate
// divides the total by the measured time: one pass is 16.78 megapixels, so 10 passes in 0.1 s give
// about 1678 MP/s. MedianReporter finds the counter by this exact name.
void CountPixels(benchmark::State& state)
{
    state.counters["MP/s"] =
        benchmark::Counter(double(benchPixels) * double(state.iterations()) / 1e6,
                           benchmark::Counter::kIsRate);
}

// A Mat header laid over the work buffer: nothing is copied, and the Mat doesn't own the bytes, so
// it must not outlive them or a resize of the vector. Rows are packed, 12288 bytes each, in the
// blue, green, red order that the COLOR_BGR2 conversions expect.
cv::Mat WorkMat()
{
    return cv::Mat(benchSide, benchSide, CV_8UC3, images.work.data());
}

void Memcpy(benchmark::State& state)
{
    for (auto _ : state) {
        Refresh(state);
        memcpy(images.target.data(), images.work.data(), benchBytes);
        // Makes the compiler treat the written memory as observed, so it can't drop or postpone a
        // copy whose result nobody reads.
        benchmark::ClobberMemory();
    }
    CountPixels(state);
}

void OpenCvGrey(benchmark::State& state)
{
    for (auto _ : state) {
        Refresh(state);
        cv::cvtColor(WorkMat(), images.grey, cv::COLOR_BGR2GRAY);
        benchmark::ClobberMemory();
    }
    CountPixels(state);
}

// Both directions are timed as one pass, through the intermediate hsv picture, because the result
// has to be a BGR picture again to compare with a mode that keeps colour.
void OpenCvHsvRoundTrip(benchmark::State& state)
{
    for (auto _ : state) {
        Refresh(state);
        cv::cvtColor(WorkMat(), images.hsv, cv::COLOR_BGR2HSV);
        cv::cvtColor(images.hsv, images.back, cv::COLOR_HSV2BGR);
        benchmark::ClobberMemory();
    }
    CountPixels(state);
}

// The baseline for the "/per-pixel" column: TransformPixel is called once for each three-byte
// pixel, in place, with no row path selected.
void PerPixel(benchmark::State& state, BenchMode mode)
{
    // Set on every entry, not once in main: the repetitions of different benchmarks are
    // interleaved at random, so the previous function may have left another mode's settings in
    // this global.
    monoSettings = MonoSettings{mode.mode, mode.hue, mode.saturation};
    for (auto _ : state) {
        Refresh(state);
        unsigned char* const image = images.work.data();
        for (size_t i = 0; i < benchBytes; i += 3)
            TransformPixel(image + i);
        benchmark::ClobberMemory();
    }
    CountPixels(state);
}

// Row by row, as the filter run converts the host's rows.
void Rows(benchmark::State& state, BenchMode mode, int path)
{
    // The selected path is global like the settings and stays selected after this function
    // returns. Any code that depends on a path must therefore select its own first, as FilterRows
    // does.
    SelectTransformPath(path);
    monoSettings = MonoSettings{mode.mode, mode.hue, mode.saturation};
    for (auto _ : state) {
        Refresh(state);
        for (int row = 0; row < benchSide; ++row)
            TransformRow(images.work.data() + 3 * size_t(benchSide) * row, benchSide);
        benchmark::ClobberMemory();
    }
    CountPixels(state);
}

// The filter run's pattern: each row copied out of the source into a row
// buffer, converted there while it is in the cache, and copied into the target,
// as a host's callbacks do. Without a mode, the two copies alone.
void FilterRows(benchmark::State& state, int modeIndex)
{
    // A negative index leaves the settings alone, and the check inside the loop then skips the
    // conversion.
    if (modeIndex >= 0) {
        const BenchMode& mode = benchModes[modeIndex];
        monoSettings = MonoSettings{mode.mode, mode.hue, mode.saturation};
    }
    SelectFastestTransformPath();
    const size_t rowBytes = 3 * size_t(benchSide);
    // Room for two rows and 100 bytes more, 24676 bytes in all, though the copies below fill only
    // the first 12288.
    std::vector<unsigned char> rowBuffer(rowBytes * 2 + 100);
    for (auto _ : state) {
        for (int row = 0; row < benchSide; ++row) {
            // Reads the source directly and writes elsewhere, so the source stays unchanged and no
            // Refresh is needed.
            memcpy(rowBuffer.data(), images.source.data() + rowBytes * row, rowBytes);
            if (modeIndex >= 0)
                TransformRow(rowBuffer.data(), benchSide);
            memcpy(images.target.data() + rowBytes * row, rowBuffer.data(), rowBytes);
        }
        benchmark::ClobberMemory();
    }
    CountPixels(state);
}

// Names such as "mode3/" plus the path's name. They are the keys of the medians map too, so
// registration in main and lookup in PrintRatios must both build them here.
std::string RowsName(int mode, int path)
{
    return "mode" + std::to_string(mode) + "/" + TransformPathName(path);
}

std::string PerPixelName(int mode)
{
    return "mode" + std::to_string(mode) + "/per-pixel";
}

// Shows what Google Benchmark shows and keeps each median's megapixels per second.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> medians;

    // Colours are left out when the output goes to a pipe or a file.
    MedianReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions the library also hands over means, deviations and, if asked, single
            // runs; only the median is kept. A run with one repetition has no aggregates, so the
            // map then stays empty.
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median")
                continue;
            const auto counter = run.counters.find("MP/s");
            // function_name is the name as registered, without the "_median" ending of the printed
            // line, so it matches the names PrintRatios looks up.
            if (counter != run.counters.end())
                medians[run.run_name.function_name] = counter->second.value;
        }
    }
};

// Gives 0 when either benchmark is absent, for instance because a command-line filter left it out.
// The target checks count that 0 as missed.
double Ratio(const std::map<std::string, double>& medians, const std::string& a,
             const std::string& b)
{
    const auto x = medians.find(a), y = medians.find(b);
    if (x == medians.end() || y == medians.end() || y->second <= 0)
        return 0;
    return x->second / y->second;
}

void PrintRatios(const std::map<std::string, double>& medians, int chosenPath)
{
    const char* const memcpyName = "memcpy";
    const char* const greyName = "opencv/BGR2GRAY";
    const char* const hsvName = "opencv/BGR2HSV+HSV2BGR";
    const auto find = [&](const std::string& name) {
        const auto it = medians.find(name);
        return it == medians.end() ? 0.0 : it->second;
    };
    printf("\nMedians in MP/s: memcpy %.0f, %s %.0f, %s %.0f\n", find(memcpyName), greyName,
           find(greyName), hsvName, find(hsvName));
    printf("%-15s %8s %8s %10s %9s %9s\n", "", "MP/s", "/memcpy", "/per-pixel", "/BGR2GRAY",
           "/HSV trip");
    int missed = 0;
    for (const BenchMode& mode : benchModes) {
        for (int path = 0; path < transformPathCount; ++path) {
            const std::string name = RowsName(mode.mode, path);
            // Paths the processor doesn't support were not registered, and filtered ones didn't
            // run; neither gets a line.
            if (medians.find(name) == medians.end())
                continue;
            printf("%-15s %8.0f %8.2f %10.1f %9.2f %9.2f%s\n", name.c_str(), find(name),
                   Ratio(medians, name, memcpyName), Ratio(medians, name, PerPixelName(mode.mode)),
                   Ratio(medians, name, greyName), Ratio(medians, name, hsvName),
                   path == chosenPath ? "  <- chosen here" : "");
        }
        printf("%-15s %8.0f\n", PerPixelName(mode.mode).c_str(), find(PerPixelName(mode.mode)));
    }
    // The whole section is skipped when the copies were not measured, as each share is worked out
    // against them.
    const double copies = find("rows/copies only");
    if (copies > 0) {
        printf("\nRow by row through a row buffer, as the filter run does (path %s):\n",
               TransformPathName(chosenPath));
        printf("  %-22s %8.0f MP/s\n", "copies only", copies);
        for (const BenchMode& mode : benchModes) {
            const std::string name = "rows/mode" + std::to_string(mode.mode);
            const double rate = find(name);
            if (rate <= 0)
                continue;
            // Times per pixel: the conversion's share is what the copies do not explain.
            const double share = (1 / rate - 1 / copies) / (1 / copies);
            // Rates are turned into times first, since only times can be subtracted. With copies
            // at 1000 MP/s and a mode at 500, the mode takes twice the time per pixel, so its
            // conversion costs 1.00 x the two copies.
            printf("  %-22s %8.0f MP/s   conversion %.2f x the two copies\n", name.c_str(), rate,
                   share);
        }
    }
    printf("\nTargets, for the path chosen here (%s):\n", TransformPathName(chosenPath));
    for (const BenchMode& mode : benchModes) {
        const std::string name = RowsName(mode.mode, chosenPath);
        const double toMemcpy = Ratio(medians, name, memcpyName);
        printf("  mode %d: %.2f x memcpy (target >= 0.50): %s", mode.mode, toMemcpy,
               toMemcpy >= 0.5 ? "met" : "MISSED");
        missed += toMemcpy < 0.5;
        double peer = 0, target = 0;
        const char* peerName = greyName;
        // Modes 0 to 2 are held against OpenCV's grey conversion and must at least equal it. The
        // others are held against the HSV round trip: mode 3 must be twice as fast, mode 4 three
        // times.
        if (mode.mode <= 2) {
            peer = Ratio(medians, name, greyName);
            target = 1;
        } else {
            peer = Ratio(medians, name, hsvName);
            peerName = hsvName;
            target = mode.mode == 3 ? 2 : 3;
        }
        printf("; %.2f x %s (target >= %.0f): %s\n", peer, peerName, target,
               peer >= target ? "met" : "MISSED");
        missed += peer < target;
    }
    printf("%d of the targets missed in this run\n", missed);
}

}  // namespace

int main(int argc, char** argv)
{
    // Defaults first, so that arguments given on the command line override them.
    std::vector<char*> args = {argv[0]};
    // Writable arrays, because Initialize takes char** and string literals can't be passed as
    // that.
    static char repetitions[] = "--benchmark_repetitions=7";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    static char minTime[] = "--benchmark_min_time=0.2";
    args.insert(args.end(), {repetitions, interleaving, aggregates, minTime});
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    // Initialize removes the flags it knows and lowers count to match, so whatever is left after
    // the program's name is unrecognized.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;

    cv::setNumThreads(0);  // OpenCV runs on the calling thread only
    images.source.resize(benchBytes);
    images.work.resize(benchBytes);
    images.target.resize(benchBytes);
    FillBenchImage(images.source.data());
    // Kept as a number, since the Rows benchmarks change the selected path while they run and
    // PrintRatios needs the one chosen at the start.
    const int chosenPath = SelectFastestTransformPath();

    benchmark::RegisterBenchmark("memcpy", Memcpy)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("opencv/BGR2GRAY", OpenCvGrey)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("opencv/BGR2HSV+HSV2BGR", OpenCvHsvRoundTrip)
        ->Unit(benchmark::kMillisecond);
    for (const BenchMode& mode : benchModes) {
        for (int path = 0; path < transformPathCount; ++path)
            if (TransformPathSupported(path))
                benchmark::RegisterBenchmark(RowsName(mode.mode, path).c_str(), Rows, mode, path)
                    ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(PerPixelName(mode.mode).c_str(), PerPixel, mode)
            ->Unit(benchmark::kMillisecond);
    }

    benchmark::RegisterBenchmark("rows/copies only", FilterRows, -1)->Unit(benchmark::kMillisecond);
    for (int m = 0; m < int(sizeof benchModes / sizeof benchModes[0]); ++m)
        benchmark::RegisterBenchmark(("rows/mode" + std::to_string(benchModes[m].mode)).c_str(),
                                     FilterRows, m)
            ->Unit(benchmark::kMillisecond);

    printf("Picture %d x %d of uniformly random colours; single thread; OpenCV %s\n", benchSide,
           benchSide, CV_VERSION);
    MedianReporter reporter;
    // Everything registered runs here, and the reporter has filled its medians by the time this
    // returns.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter.medians, chosenPath);
    benchmark::Shutdown();
    return 0;
}
