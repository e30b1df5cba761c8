#include "host/cli/batch_pipeline.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "host/imaging/image_reader.h"
#include "host/imaging/imaging.h"
#include "host/platform/stop_request.h"

namespace {

// Where an image is. Once admitted its pixels count against the budget,
// until Done. The main thread owns it while Taken, a worker while Reading or
// Writing; otherwise it waits in the pipeline.
enum Stage { Unread, Reading, Read, Taken, ToWrite, Writing, Done };

struct Slot {
    Stage stage;
    int passed;      // admitted to the budget, or its read ended before it asked
    long long bytes;  // held against the budget
    int holding;      // counted among the images held
    // 0, or 1 + the earlier image whose output is this one's input (it is
    // read once that is written) or whose output is this one's too (it is
    // written after that): the order of --jobs 1.
    size_t readAfter, writeAfter;
    std::unique_ptr<BatchImage> image;
};

struct Pipeline {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<ImageJob> jobs;
    WriteSettings writeSettings;
    std::vector<Slot> slots;
    std::deque<size_t> toWrite;  // in the order handed back
    size_t nextRead;
    // Reads are admitted in input order, so that the image the main thread
    // waits for never waits behind later ones. The reads under way leave at
    // least one worker free, which writes and so frees the budget.
    size_t admitTurn;
    int reading, maxReading;
    long long largest;  // the largest image admitted yet
    long long held;
    int heldImages;
    PipelineCounts counts;
    int readingStopped;
    int ending;  // the workers end once nothing is left to write
    std::vector<std::thread> workers;
};

Pipeline pipeline;

std::wstring SamePathKey(const std::wstring& path)
{
    wchar_t full[MAX_PATH * 4];
    const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH * 4, full, nullptr);
    std::wstring key = length == 0 || length >= MAX_PATH * 4 ? path : std::wstring(full, length);
    CharUpperBuffW(&key[0], DWORD(key.size()));
    return key;
}

void FindDependencies()
{
    std::vector<std::wstring> outputs;
    for (size_t i = 0; i < pipeline.jobs.size(); ++i) {
        const std::wstring input = SamePathKey(pipeline.jobs[i].input);
        const std::wstring output = SamePathKey(pipeline.jobs[i].output);
        for (size_t j = i; j-- > 0;) {
            if (pipeline.slots[i].readAfter == 0 && outputs[j] == input)
                pipeline.slots[i].readAfter = j + 1;
            if (pipeline.slots[i].writeAfter == 0 && outputs[j] == output)
                pipeline.slots[i].writeAfter = j + 1;
        }
        outputs.push_back(output);
    }
}

int IsDone(size_t after)
{
    return after == 0 || pipeline.slots[after - 1].stage == Done;
}

void Hold(Slot& slot, long long bytes)
{
    if (!slot.holding) {
        slot.holding = 1;
        ++pipeline.heldImages;
    }
    pipeline.held += bytes - slot.bytes;
    slot.bytes = bytes;
    PipelineCounts& counts = pipeline.counts;
    if (pipeline.heldImages >= 2)
        counts.heldPeak = std::max(counts.heldPeak, pipeline.held);
    else
        counts.alonePeak = std::max(counts.alonePeak, pipeline.held);
    counts.imagesPeak = std::max(counts.imagesPeak, pipeline.heldImages);
}

void Release(Slot& slot)
{
    if (slot.image)
        std::vector<ImagePage>().swap(slot.image->image.pages);
    if (!slot.holding)
        return;
    pipeline.held -= slot.bytes;
    --pipeline.heldImages;
    slot.bytes = 0;
    slot.holding = 0;
}

// An image larger than the budget goes through alone.
int Fits(long long bytes)
{
    return pipeline.heldImages == 0 || pipeline.held + bytes <= pipeline.counts.budget;
}

void DropUntaken()
{
    for (Slot& slot : pipeline.slots) {
        if (slot.stage == Read) {
            Release(slot);
            slot.stage = Done;
        }
    }
}

// The next image to write: the first handed back that no earlier one must precede.
int TakeWrite(size_t* index)
{
    for (auto at = pipeline.toWrite.begin(); at != pipeline.toWrite.end(); ++at) {
        if (IsDone(pipeline.slots[*at].writeAfter)) {
            *index = *at;
            pipeline.toWrite.erase(at);
            return 1;
        }
    }
    return 0;
}

// Under Wine a decoder holds a whole copy of its image from the moment it is
// made, before the image asks the budget for its pixels: the reads under way
// are as many as half the budget holds of the largest image yet, and a few
// while no size is known.
int ReadLimit()
{
    const long long limit = pipeline.largest == 0 ? 4 : pipeline.counts.budget / (2 * pipeline.largest);
    return int(std::clamp<long long>(limit, 1, pipeline.maxReading));
}

int CanRead()
{
    return !pipeline.readingStopped && pipeline.nextRead < pipeline.slots.size() &&
           pipeline.reading < ReadLimit() && IsDone(pipeline.slots[pipeline.nextRead].readAfter);
}

void Pass(Slot& slot)
{
    if (slot.passed)
        return;
    slot.passed = 1;
    while (pipeline.admitTurn < pipeline.slots.size() && pipeline.slots[pipeline.admitTurn].passed)
        ++pipeline.admitTurn;
}

// Called by ReadImage once the image's size is known: waits for its turn and
// for room in the budget. 0 when reading has stopped meanwhile.
int Admit(size_t index, long long bytes)
{
    std::unique_lock<std::mutex> hold(pipeline.lock);
    pipeline.changed.wait(hold, [&] {
        return pipeline.readingStopped || StopRequested() || (pipeline.admitTurn == index && Fits(bytes));
    });
    if (pipeline.readingStopped || StopRequested())
        return 0;
    Slot& slot = pipeline.slots[index];
    Hold(slot, bytes);
    Pass(slot);
    pipeline.largest = std::max(pipeline.largest, bytes);
    hold.unlock();
    pipeline.changed.notify_all();
    return 1;
}

const wchar_t noImaging[] = L"the Windows Imaging Component is not available on a worker thread";

void WriteOne(BatchImage* image, const ImageJob& job, int imaging)
{
    image->written = imaging && WriteImage(job.output, image->image, pipeline.writeSettings, &image->writeError, &image->writeWarnings);
    if (!imaging)
        image->writeError = noImaging;
    image->stopped = !image->written && StopRequested();
}

void ReadOne(size_t index, BatchImage* image, const ImageJob& job, int imaging)
{
    image->read = imaging && ReadImage(job.input, &image->image, &image->readError, &image->readWarnings,
                                       [index](long long bytes) { return Admit(index, bytes); });
    if (!imaging)
        image->readError = noImaging;
}

void Work()
{
    const int imaging = StartImaging();
    std::unique_lock<std::mutex> hold(pipeline.lock);
    while (!StopRequested()) {
        size_t index;
        if (TakeWrite(&index)) {
            Slot& slot = pipeline.slots[index];
            slot.stage = Writing;
            hold.unlock();
            WriteOne(slot.image.get(), pipeline.jobs[index], imaging);
            hold.lock();
            Release(slot);
            slot.stage = Done;
        } else if (CanRead()) {
            index = pipeline.nextRead++;
            Slot& slot = pipeline.slots[index];
            slot.stage = Reading;
            ++pipeline.reading;
            hold.unlock();
            ReadOne(index, slot.image.get(), pipeline.jobs[index], imaging);
            hold.lock();
            --pipeline.reading;
            Pass(slot);
            // What the image really holds: the block asked for has room for four
            // bytes a pixel, and a picture without alpha keeps three.
            if (slot.image->read)
                Hold(slot, HostImageBytes(slot.image->image));
            else
                Release(slot);
            slot.stage = Read;
            if (pipeline.readingStopped) {
                Release(slot);
                slot.stage = Done;
            }
        } else if (pipeline.ending && pipeline.toWrite.empty()) {
            break;
        } else {
            pipeline.changed.wait(hold);
            continue;
        }
        pipeline.changed.notify_all();
    }
    hold.unlock();
    pipeline.changed.notify_all();
    if (imaging)
        StopImaging();
}

}  // namespace

long long DefaultPipelineBudget()
{
    long long budget = 1LL << 30;
    MEMORYSTATUSEX memory = {};
    memory.dwLength = sizeof memory;
    if (GlobalMemoryStatusEx(&memory)) {
        budget = std::min(budget, static_cast<long long>(memory.ullAvailVirtual / 4));
        budget = std::min(budget, static_cast<long long>(memory.ullAvailPhys / 2));
    }
    return budget;
}

int StartPipeline(const std::vector<ImageJob>& jobs, int workers, long long budget, const WriteSettings& settings)
{
    pipeline.jobs = jobs;
    pipeline.writeSettings = settings;
    pipeline.slots.clear();
    pipeline.slots.resize(jobs.size());
    for (Slot& slot : pipeline.slots)
        slot = Slot{Unread, 0, 0, 0, 0, 0, std::make_unique<BatchImage>()};
    // With fewer than two workers, a read waiting for the budget could hold
    // the only one.
    if (workers < 2)
        return 0;
    FindDependencies();
    pipeline.toWrite.clear();
    pipeline.nextRead = pipeline.admitTurn = 0;
    pipeline.reading = 0;
    pipeline.maxReading = workers - 1;
    pipeline.largest = 0;
    pipeline.held = 0;
    pipeline.heldImages = 0;
    pipeline.counts = PipelineCounts{budget, 0, 0, 0};
    pipeline.readingStopped = pipeline.ending = 0;
    pipeline.workers.clear();
    for (int i = 0; i < workers; ++i) {
        try {
            pipeline.workers.emplace_back(Work);
        } catch (const std::system_error&) {
            break;  // fewer threads than asked for still do the work
        }
    }
    std::lock_guard<std::mutex> hold(pipeline.lock);
    pipeline.maxReading = int(pipeline.workers.size()) - 1;
    return pipeline.workers.size() >= 2 ? int(pipeline.workers.size()) : 0;
}

PipelineEvent WaitForPipeline(size_t toTake, size_t toShow)
{
    std::unique_lock<std::mutex> hold(pipeline.lock);
    for (;;) {
        // A stop is a flag, not an event of the pipeline: look for it now and then.
        if (StopRequested())
            return PipelineStopped;
        if (toShow < pipeline.slots.size() && pipeline.slots[toShow].stage == Done)
            return ImageDone;
        if (toTake < pipeline.slots.size() && pipeline.slots[toTake].stage == Read)
            return ImageRead;
        pipeline.changed.wait_for(hold, std::chrono::milliseconds(50));
    }
}

BatchImage* TakeImage(size_t index)
{
    std::lock_guard<std::mutex> hold(pipeline.lock);
    pipeline.slots[index].stage = Taken;
    return pipeline.slots[index].image.get();
}

void WriteBehind(size_t index)
{
    {
        std::lock_guard<std::mutex> hold(pipeline.lock);
        pipeline.slots[index].stage = ToWrite;
        pipeline.toWrite.push_back(index);
    }
    pipeline.changed.notify_all();
}

void SetAside(size_t index)
{
    {
        std::lock_guard<std::mutex> hold(pipeline.lock);
        Release(pipeline.slots[index]);
        pipeline.slots[index].stage = Done;
    }
    pipeline.changed.notify_all();
}

const BatchImage& DoneImage(size_t index)
{
    std::lock_guard<std::mutex> hold(pipeline.lock);
    return *pipeline.slots[index].image;
}

void StopReading()
{
    {
        std::lock_guard<std::mutex> hold(pipeline.lock);
        pipeline.readingStopped = 1;
        DropUntaken();
    }
    pipeline.changed.notify_all();
}

PipelineCounts StopPipeline()
{
    {
        std::lock_guard<std::mutex> hold(pipeline.lock);
        pipeline.readingStopped = 1;
        pipeline.ending = 1;
        DropUntaken();
    }
    pipeline.changed.notify_all();
    for (std::thread& worker : pipeline.workers)
        worker.join();
    pipeline.workers.clear();
    std::lock_guard<std::mutex> hold(pipeline.lock);
    for (Slot& slot : pipeline.slots) {
        if (slot.stage == ToWrite)
            slot.image->stopped = 1;
        Release(slot);
        if (slot.stage != Unread)
            slot.stage = Done;
    }
    pipeline.toWrite.clear();
    return pipeline.counts;
}
