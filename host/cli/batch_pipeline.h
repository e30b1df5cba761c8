#pragma once
// A batch's images read ahead and written behind on worker threads while the
// main thread filters them, one at a time and in input order. The pixels
// and carried metadata held (read, waiting, with the main thread or being
// written) stay within a byte budget; an image larger than the budget is read only when nothing else
// is held, and is then held alone. The run that makes a pipeline owns it, its
// workers and its budget; only the thread that made it calls it.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/cli/image_jobs.h"
#include "host/imaging/host_image.h"
#include "host/imaging/image_reader.h"
#include "host/imaging/image_writer.h"

// One image on its way through: the workers fill it in, the main thread reads
// it between Take and WriteBehind or SetAside.
struct BatchImage {
    HostImage image;
    int read;  // 1 when decoded; else readError says why
    std::wstring readError;
    std::vector<std::wstring> readWarnings;  // what the read could not keep, told once it is written
    int written;  // once written behind: 1, or 0 and writeError says why
    int stopped;  // not written because the run was stopped (Ctrl+C)
    std::wstring writeError;
    std::vector<std::wstring> writeWarnings;
    WriteNotes writeNotes;  // what the write chose, told with --verbose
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

// The run's read settings for one job: with the format its output is written in.
ReadSettings ReadSettingsFor(const ReadSettings& run, const ImageJob& job);

enum PipelineEvent {
    ImageRead,        // image `toTake` is read (or failed to be): Take
    ImageDone,        // image `toShow` is written, failed or set aside: Done
    PipelineStopped,  // a stop of the run was requested
};

class BatchPipeline {
public:
    // The jobs' inputs are read with `readSettings` and their outputs written
    // with `writeSettings`; at most `budget` bytes of pixels and metadata are
    // held at once.
    BatchPipeline(const std::vector<ImageJob>& jobs, long long budget, const ReadSettings& readSettings,
                  const WriteSettings& writeSettings);
    BatchPipeline(const BatchPipeline&) = delete;
    BatchPipeline& operator=(const BatchPipeline&) = delete;
    ~BatchPipeline();  // stops it, when it was started and not stopped

    // Starts `workers` threads reading the jobs' inputs in order, the budget
    // ahead. How many threads started: below two there is no pipeline, since
    // a read waiting for the budget could hold the only one.
    int Start(int workers);
    // Waits until one of those is true; an index past the end waits for nothing.
    PipelineEvent Wait(size_t toTake, size_t toShow);
    BatchImage* Take(size_t index);
    void WriteBehind(size_t index);  // hands the taken image back to be written
    void SetAside(size_t index);     // done with the taken image without a write
    const BatchImage& Done(size_t index);
    // Cancel: nothing more is read, and what was read but not taken is dropped;
    // images handed back are still written.
    void StopReading();
    // Waits for the workers to end, once they have written what was handed
    // back or, after a stop of the run, at once; every image not done is then
    // marked stopped. Every pixel is given back.
    PipelineCounts Stop();

private:
    // Where an image is. Once admitted its bytes count against the budget,
    // until Finished. The main thread owns it while Taken, a worker while
    // Reading or Writing; otherwise it waits in the pipeline.
    enum Stage { Unread, Reading, Read, Taken, ToWrite, Writing, Finished };

    struct Slot {
        Stage stage;
        int passed;       // admitted to the budget, or its read ended before it asked
        long long bytes;  // held against the budget
        int holding;      // counted among the images held
        // 0, or 1 + the earlier image whose output is this one's input (it is
        // read once that is written) or whose output is this one's too (it is
        // written after that): the order of --jobs 1.
        size_t readAfter, writeAfter;
        std::unique_ptr<BatchImage> image;
    };

    void FindDependencies();
    int IsDone(size_t after) const;
    void Hold(Slot& slot, long long bytes);
    void Release(Slot& slot);
    int Fits(long long bytes) const;
    void DropUntaken();
    int TakeWrite(size_t* index);
    int ReadLimit() const;
    int CanRead() const;
    void Pass(Slot& slot);
    void Expect(long long bytes);
    int Admit(size_t index, long long bytes);
    void Work();

    std::mutex lock;
    std::condition_variable changed;
    const std::vector<ImageJob> jobs;
    const ReadSettings readSettings;
    const WriteSettings writeSettings;
    std::vector<Slot> slots;
    std::deque<size_t> toWrite;  // in the order handed back
    size_t nextRead = 0;
    // Reads are admitted in input order, so that the image the main thread
    // waits for never waits behind later ones. The reads under way leave at
    // least one worker free, which writes and so frees the budget.
    size_t admitTurn = 0;
    int reading = 0, maxReading = 0;
    long long largest = 0;  // the largest image admitted or named by its headers yet
    long long held = 0;
    int heldImages = 0;
    PipelineCounts counts;
    int readingStopped = 0;
    int ending = 0;  // the workers end once nothing is left to write
    std::vector<std::thread> workers;
};
