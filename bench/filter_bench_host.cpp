// Times whole FilterProc runs of the module on a 4096 x 4096 picture, under
// Wine or Windows, the way a host runs it: its callbacks copy each row out of
// the host's source image and back into its target image. Beside them, on the
// same data in the same run: the host's two row copies alone, and FilterProc
// with a mode that leaves every pixel as it is. The module's own share of a
// run is what it takes beyond the host's copies. The dialog, which a person
// would answer, is not part of it: the filter run is timed from its first
// progress message (sent once row 0 is fetched) to FilterProc's return, and
// the whole call is shown beside it. Medians of interleaved runs.
// Usage: filter_bench_host [path of ZQ_MONO.dll] [runs]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/bench_image.h"
#include "plugin/host_interface.h"

namespace {

struct BenchHost {
    unsigned char* source;
    unsigned char* target;
    int size[2];
    RowProc getCell;
    RowProc putCell;
    HWND window;
    char settingsFolder[MAX_PATH];  // with its trailing backslash
    volatile LONG answering;
    volatile LONG dialogsAnswered;
    LARGE_INTEGER runStart;  // the run's first progress message
};

BenchHost benchHost;

size_t RowOffset(int row, int column)
{
    return (size_t(row) * benchSide + size_t(column)) * 3;
}

void __cdecl GetRow(int row, int first, int last, unsigned char* pixels, int)
{
    memcpy(pixels, benchHost.source + RowOffset(row, first), size_t(last - first + 1) * 3);
}

void __cdecl PutRow(int row, int first, int last, unsigned char* pixels, int)
{
    memcpy(benchHost.target + RowOffset(row, first), pixels, size_t(last - first + 1) * 3);
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == progressMessage && wParam == progressUpdate && lParam == 0)
        QueryPerformanceCounter(&benchHost.runStart);
    return DefWindowProcA(window, message, wParam, lParam);
}

// The module shows its dialog before it filters: accept it as a user would.
DWORD WINAPI AnswerDialogs(LPVOID)
{
    while (benchHost.answering) {
        const HWND dialog = FindWindowA("#32770", "Monotone");
        if (dialog != nullptr) {
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
            InterlockedIncrement(&benchHost.dialogsAnswered);
            Sleep(20);
        }
        Sleep(1);
    }
    return 0;
}

int WriteSettings(const BenchMode& mode)
{
    char path[MAX_PATH + 16];
    snprintf(path, sizeof path, "%szq_mono.dat", benchHost.settingsFolder);
    const HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    const int32_t record[3] = {mode.mode, mode.hue, mode.saturation};  // little-endian here
    DWORD written = 0;
    WriteFile(file, record, sizeof record, &written, nullptr);
    CloseHandle(file);
    return written == sizeof record;
}

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

// What the host's callbacks cost by themselves: each row copied out and back,
// through the same buffer size the module uses.
double TimeHostCopies(std::vector<unsigned char>* rowBuffer)
{
    LARGE_INTEGER start, stop;
    QueryPerformanceCounter(&start);
    for (int row = 0; row < benchSide; ++row) {
        (*benchHost.getCell)(row, 0, benchSide - 1, rowBuffer->data(), rowCallReserved);
        (*benchHost.putCell)(row, 0, benchSide - 1, rowBuffer->data(), rowCallReserved);
    }
    QueryPerformanceCounter(&stop);
    return Seconds(start, stop);
}

struct CallTimes {
    double whole;  // the call, dialog included
    double run;    // from the run's first progress message to the return
};

CallTimes TimeFilterProc(FilterProcFunction filterProc, const BenchMode& mode)
{
    if (!WriteSettings(mode)) {
        fprintf(stderr, "cannot write the settings file in %s\n", benchHost.settingsFolder);
        exit(1);
    }
    benchHost.size[0] = benchSide;
    benchHost.size[1] = benchSide;
    LARGE_INTEGER start, stop;
    QueryPerformanceCounter(&start);
    const int result = filterProc(benchHost.window, benchHost.size, &benchHost.putCell,
                                  &benchHost.getCell, benchHost.settingsFolder);
    QueryPerformanceCounter(&stop);
    if (result != 1) {
        fprintf(stderr, "FilterProc returned %d\n", result);
        exit(1);
    }
    return {Seconds(start, stop), Seconds(benchHost.runStart, stop)};
}

// A run that filtered nothing would time nothing: check what came back.
int CheckTarget(const BenchMode& mode)
{
    if (mode.mode == 5)
        return memcmp(benchHost.source, benchHost.target, benchBytes) == 0;
    if (mode.mode <= 2)
        for (size_t i = 0; i < benchBytes; i += 3)
            if (benchHost.target[i] != benchHost.target[i + 1] ||
                benchHost.target[i] != benchHost.target[i + 2])
                return 0;
    return memcmp(benchHost.source, benchHost.target, benchBytes) != 0;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double MegapixelsPerSecond(double seconds)
{
    return double(benchPixels) / seconds / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* modulePath = argc > 1 ? argv[1] : "ZQ_MONO.dll";
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 9;
    const HMODULE module = LoadLibraryA(modulePath);
    if (module == nullptr) {
        fprintf(stderr, "%s: cannot load the module (error %lu)\n", modulePath, GetLastError());
        return 1;
    }
    const auto filterProc = reinterpret_cast<FilterProcFunction>(
        reinterpret_cast<void*>(GetProcAddress(module, "FilterProc")));
    if (filterProc == nullptr) {
        fprintf(stderr, "%s: no FilterProc export\n", modulePath);
        return 1;
    }

    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = HostWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "zq_mono_bench_host";
    RegisterClassA(&windowClass);
    benchHost.window = CreateWindowA("zq_mono_bench_host", "Bench host", WS_OVERLAPPEDWINDOW, 0, 0,
                                     200, 100, nullptr, nullptr, windowClass.hInstance, nullptr);

    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    snprintf(benchHost.settingsFolder, sizeof benchHost.settingsFolder, "%szq_mono_bench_%lu\\",
             temp, GetCurrentProcessId());
    CreateDirectoryA(benchHost.settingsFolder, nullptr);

    std::vector<unsigned char> source(benchBytes), target(benchBytes);
    std::vector<unsigned char> rowBuffer(size_t(benchSide) * 6 + 100);
    FillBenchImage(source.data());
    benchHost.source = source.data();
    benchHost.target = target.data();
    benchHost.getCell = GetRow;
    benchHost.putCell = PutRow;
    benchHost.answering = 1;
    const HANDLE answerer = CreateThread(nullptr, 0, AnswerDialogs, nullptr, 0, nullptr);

    // Mode 5 leaves every pixel as it was: the whole run but no conversion.
    const BenchMode unchanged = {5, 0, 100};
    const int modeCount = int(sizeof benchModes / sizeof benchModes[0]);
    std::vector<double> copyTimes, unchangedTimes, unchangedWholeTimes;
    std::vector<std::vector<double>> modeTimes(modeCount), modeWholeTimes(modeCount);
    for (int run = 0; run < runs; ++run) {
        copyTimes.push_back(TimeHostCopies(&rowBuffer));
        const CallTimes plain = TimeFilterProc(filterProc, unchanged);
        unchangedTimes.push_back(plain.run);
        unchangedWholeTimes.push_back(plain.whole);
        if (run == 0 && !CheckTarget(unchanged)) {
            fprintf(stderr, "mode 5 changed the picture\n");
            return 1;
        }
        for (int m = 0; m < modeCount; ++m) {
            const CallTimes times = TimeFilterProc(filterProc, benchModes[m]);
            modeTimes[m].push_back(times.run);
            modeWholeTimes[m].push_back(times.whole);
            if (run == 0 && !CheckTarget(benchModes[m])) {
                fprintf(stderr, "mode %d did not convert the picture\n", benchModes[m].mode);
                return 1;
            }
        }
    }
    benchHost.answering = 0;
    WaitForSingleObject(answerer, INFINITE);
    CloseHandle(answerer);

    // The run is timed from row 0's progress message on, so it lacks one row's fetch.
    const double copies = Median(copyTimes), nothing = Median(unchangedTimes);
    const double runCopies = copies * (benchSide - 1) / benchSide;
    printf("%s: whole FilterProc runs on %d x %d uniformly random colours, medians of %d "
           "interleaved runs; %ld dialogs answered with OK\n",
           modulePath, benchSide, benchSide, runs, long(benchHost.dialogsAnswered));
    printf("processor: SSSE3 %s, AVX2 %s\n", __builtin_cpu_supports("ssse3") ? "yes" : "no",
           __builtin_cpu_supports("avx2") ? "yes" : "no");
    printf("%-34s %8.2f ms %7.0f MP/s\n", "host's two row copies alone", copies * 1e3,
           MegapixelsPerSecond(copies));
    printf("filter runs (the dialog excluded; whole calls with the dialog in brackets):\n");
    printf("%-34s %8.2f ms %7.0f MP/s   module's share %6.2f ms = %.2f x the copies   [%6.2f ms]\n",
           "FilterProc, mode 5 (no conversion)", nothing * 1e3, MegapixelsPerSecond(nothing),
           (nothing - runCopies) * 1e3, (nothing - runCopies) / copies, Median(unchangedWholeTimes) * 1e3);
    int missed = 0;
    for (int m = 0; m < modeCount; ++m) {
        const double t = Median(modeTimes[m]);
        const double share = t - runCopies;
        char name[64];
        snprintf(name, sizeof name, "FilterProc, mode %d", benchModes[m].mode);
        printf("%-34s %8.2f ms %7.0f MP/s   module's share %6.2f ms = %.2f x the copies "
               "(target <= 1: %s); conversion alone %6.2f ms   [%6.2f ms]\n",
               name, t * 1e3, MegapixelsPerSecond(t), share * 1e3, share / copies,
               share <= copies ? "met" : "MISSED", (t - nothing) * 1e3, Median(modeWholeTimes[m]) * 1e3);
        missed += share > copies;
    }
    printf("%d of the targets missed in this run\n", missed);

    char path[MAX_PATH + 16];
    snprintf(path, sizeof path, "%szq_mono.dat", benchHost.settingsFolder);
    DeleteFileA(path);
    RemoveDirectoryA(benchHost.settingsFolder);
    DestroyWindow(benchHost.window);
    FreeLibrary(module);
    return 0;
}
