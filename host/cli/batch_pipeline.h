#pragma once
// A batch's images read ahead and written behind on worker threads while the
// main thread filters them, one at a time and in input order. The pixels
// held (read, waiting, with the main thread or being written) stay within a
// byte budget; an image larger than the budget is read only when nothing else
// is held, and is then held alone. Only the main thread calls these.
#include <cstddef>
#include <string>
#include <vector>

#include "host/cli/image_jobs.h"
#include "host/imaging/host_image.h"
#include "host/imaging/image_writer.h"

// One image on its way through: the workers fill it in, the main thread reads
// it between TakeImage and WriteBehind or SetAside.
struct BatchImage {
    HostImage image;
    int read;  // 1 when decoded; else readError says why
    std::wstring readError;
    std::vector<std::wstring> readWarnings;  // what the read could not keep, told once it is written
    int written;  // once written behind: 1, or 0 and writeError says why
    int stopped;  // not written because the run was stopped (Ctrl+C)
    std::wstring writeError;
    std::vector<std::wstring> writeWarnings;
};

// What the budget held over the run, as the pipeline counted it.
struct PipelineCounts {
    long long budget;
    long long heldPeak;   // the most bytes held at once by two or more images
    long long alonePeak;  // the most bytes held by one image held alone
    int imagesPeak;       // the most images held at once
};

// 1 GiB, or a quarter of the address space or half the physical memory free
// at the start when either is less: the imaging component's own copies of the
// images being read and written, and what else the process holds, need the rest.
long long DefaultPipelineBudget();
// Starts `workers` threads reading the jobs' inputs in order, at most `budget`
// bytes of pixels ahead. How many threads started: 0, and there is no pipeline.
int StartPipeline(const std::vector<ImageJob>& jobs, int workers, long long budget, const WriteSettings& settings);

enum PipelineEvent {
    ImageRead,        // image `toTake` is read (or failed to be): TakeImage
    ImageDone,        // image `toShow` is written, failed or set aside: DoneImage
    PipelineStopped,  // a stop of the run was requested
};
// Waits until one of those is true; an index past the end waits for nothing.
PipelineEvent WaitForPipeline(size_t toTake, size_t toShow);
BatchImage* TakeImage(size_t index);
void WriteBehind(size_t index);  // hands the taken image back to be written
void SetAside(size_t index);     // done with the taken image without a write
const BatchImage& DoneImage(size_t index);
// Cancel: nothing more is read, and what was read but not taken is dropped;
// images handed back are still written.
void StopReading();
// Waits for the workers to end, once they have written what was handed back
// or, after a stop of the run, at once; every image not done is then marked
// stopped. Every pixel is given back.
PipelineCounts StopPipeline();
