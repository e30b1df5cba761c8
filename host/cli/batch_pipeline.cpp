#include "host/cli/batch_pipeline.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "host/containers/metadata_cap.h"
#include "host/imaging/image_reader.h"
#include "host/imaging/image_types.h"
#include "host/imaging/imaging.h"
#include "host/platform/file_system.h"
#include "host/platform/stop_request.h"

namespace {

std::wstring SamePathKey(const std::wstring& path)
{
    std::wstring key = FullPath(path);
    CharUpperBuffW(&key[0], DWORD(key.size()));
    return key;
}

const wchar_t noImaging[] = L"the Windows Imaging Component is not available on a worker thread";

void WriteOne(BatchImage* image, const ImageJob& job, const WriteSettings& settings, int imaging)
{
    image->written = imaging && WriteImage(job.output, image->image, settings, &image->writeError,
                                           &image->writeWarnings, &image->writeNotes);
    if (!imaging)
        image->writeError = noImaging;
    image->stopped = !image->written && StopRequested();
}

void ReadOne(BatchImage* image, const ImageJob& job, const ReadSettings& settings, int imaging,
             const std::function<int(long long)>& admit, const std::function<void(long long)>& sized)
{
    image->read = imaging && ReadImage(job.input, &image->image, &image->readError, &image->readWarnings, admit,
                                       ReadSettingsFor(settings, job), sized);
    if (!imaging)
        image->readError = noImaging;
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

ReadSettings ReadSettingsFor(const ReadSettings& run, const ImageJob& job)
{
    ReadSettings settings = run;
    const ImageType* type = TypeOf(job.output);
    settings.output = type != nullptr ? type->kind : ContainerUnknown;
    return settings;
}

BatchPipeline::BatchPipeline(const std::vector<ImageJob>& batchJobs, long long budget, const ReadSettings& reading,
                             const WriteSettings& writing)
    : jobs(batchJobs), readSettings(reading), writeSettings(writing), counts{budget, 0, 0, 0}
{
    slots.resize(jobs.size());
    for (Slot& slot : slots)
        slot = Slot{Unread, 0, 0, 0, 0, 0, std::make_unique<BatchImage>()};
    FindDependencies();
}

BatchPipeline::~BatchPipeline()
{
    if (!workers.empty())
        Stop();
}

int BatchPipeline::Start(int workerCount)
{
    if (workerCount < 2)
        return 0;
    maxReading = workerCount - 1;
    for (int i = 0; i < workerCount; ++i) {
        try {
            workers.emplace_back(&BatchPipeline::Work, this);
        } catch (const std::system_error&) {
            break;  // fewer threads than asked for still do the work
        }
    }
    std::lock_guard<std::mutex> hold(lock);
    maxReading = int(workers.size()) - 1;
    return workers.size() >= 2 ? int(workers.size()) : 0;
}

PipelineEvent BatchPipeline::Wait(size_t toTake, size_t toShow)
{
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
        // A stop is a flag, not an event of the pipeline: look for it now and then.
        if (StopRequested())
            return PipelineStopped;
        if (toShow < slots.size() && slots[toShow].stage == Finished)
            return ImageDone;
        if (toTake < slots.size() && slots[toTake].stage == Read)
            return ImageRead;
        changed.wait_for(hold, std::chrono::milliseconds(50));
    }
}

BatchImage* BatchPipeline::Take(size_t index)
{
    std::lock_guard<std::mutex> hold(lock);
    slots[index].stage = Taken;
    return slots[index].image.get();
}

void BatchPipeline::WriteBehind(size_t index)
{
    {
        std::lock_guard<std::mutex> hold(lock);
        slots[index].stage = ToWrite;
        toWrite.push_back(index);
    }
    changed.notify_all();
}

void BatchPipeline::SetAside(size_t index)
{
    {
        std::lock_guard<std::mutex> hold(lock);
        Release(slots[index]);
        slots[index].stage = Finished;
    }
    changed.notify_all();
}

const BatchImage& BatchPipeline::Done(size_t index)
{
    std::lock_guard<std::mutex> hold(lock);
    return *slots[index].image;
}

void BatchPipeline::StopReading()
{
    {
        std::lock_guard<std::mutex> hold(lock);
        readingStopped = 1;
        DropUntaken();
    }
    changed.notify_all();
}

PipelineCounts BatchPipeline::Stop()
{
    {
        std::lock_guard<std::mutex> hold(lock);
        readingStopped = 1;
        ending = 1;
        DropUntaken();
    }
    changed.notify_all();
    for (std::thread& worker : workers)
        worker.join();
    workers.clear();
    std::lock_guard<std::mutex> hold(lock);
    for (Slot& slot : slots) {
        if (slot.stage == ToWrite)
            slot.image->stopped = 1;
        Release(slot);
        if (slot.stage != Unread)
            slot.stage = Finished;
    }
    toWrite.clear();
    return counts;
}

void BatchPipeline::FindDependencies()
{
    std::vector<std::wstring> outputs;
    for (size_t i = 0; i < jobs.size(); ++i) {
        const std::wstring input = SamePathKey(jobs[i].input);
        const std::wstring output = SamePathKey(jobs[i].output);
        for (size_t j = i; j-- > 0;) {
            if (slots[i].readAfter == 0 && outputs[j] == input)
                slots[i].readAfter = j + 1;
            if (slots[i].writeAfter == 0 && outputs[j] == output)
                slots[i].writeAfter = j + 1;
        }
        outputs.push_back(output);
    }
}

int BatchPipeline::IsDone(size_t after) const
{
    return after == 0 || slots[after - 1].stage == Finished;
}

void BatchPipeline::Hold(Slot& slot, long long bytes)
{
    if (!slot.holding) {
        slot.holding = 1;
        ++heldImages;
    }
    held += bytes - slot.bytes;
    slot.bytes = bytes;
    if (heldImages >= 2)
        counts.heldPeak = std::max(counts.heldPeak, held);
    else
        counts.alonePeak = std::max(counts.alonePeak, held);
    counts.imagesPeak = std::max(counts.imagesPeak, heldImages);
}

void BatchPipeline::Release(Slot& slot)
{
    if (slot.image)
        std::vector<ImagePage>().swap(slot.image->image.pages);
    if (!slot.holding)
        return;
    held -= slot.bytes;
    --heldImages;
    slot.bytes = 0;
    slot.holding = 0;
}

// An image larger than the budget goes through alone.
int BatchPipeline::Fits(long long bytes) const
{
    return heldImages == 0 || held + bytes <= counts.budget;
}

void BatchPipeline::DropUntaken()
{
    for (Slot& slot : slots) {
        if (slot.stage == Read) {
            Release(slot);
            slot.stage = Finished;
        }
    }
}

// The next image to write: the first handed back that no earlier one must precede.
int BatchPipeline::TakeWrite(size_t* index)
{
    for (auto at = toWrite.begin(); at != toWrite.end(); ++at) {
        if (IsDone(slots[*at].writeAfter)) {
            *index = *at;
            toWrite.erase(at);
            return 1;
        }
    }
    return 0;
}

// Under Wine a decoder holds a whole copy of its image from the moment it is
// made, before the image asks the budget for its pixels: the reads under way
// are as many as half the budget holds of the largest image yet, and a few
// while no size is known. A size its headers name is known before its
// decoder is made (and decodes it), so the first reads tell how many more
// may start long before the first image is admitted.
int BatchPipeline::ReadLimit() const
{
    const long long limit = largest == 0 ? 4 : counts.budget / (2 * largest);
    return int(std::clamp<long long>(limit, 1, maxReading));
}

int BatchPipeline::CanRead() const
{
    return !readingStopped && nextRead < slots.size() &&
           reading < ReadLimit() && IsDone(slots[nextRead].readAfter);
}

void BatchPipeline::Pass(Slot& slot)
{
    if (slot.passed)
        return;
    slot.passed = 1;
    while (admitTurn < slots.size() && slots[admitTurn].passed)
        ++admitTurn;
}

// Called by ReadImage with the size an image's headers name, before it is
// decoded.
void BatchPipeline::Expect(long long bytes)
{
    {
        std::lock_guard<std::mutex> hold(lock);
        if (bytes <= largest)
            return;
        largest = bytes;
    }
    changed.notify_all();
}

// Called by ReadImage once the image's size is known: waits for its turn and
// for room in the budget. 0 when reading has stopped meanwhile.
int BatchPipeline::Admit(size_t index, long long bytes)
{
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] {
        return readingStopped || StopRequested() || (admitTurn == index && Fits(bytes));
    });
    if (readingStopped || StopRequested())
        return 0;
    Slot& slot = slots[index];
    Hold(slot, bytes);
    Pass(slot);
    largest = std::max(largest, bytes);
    hold.unlock();
    changed.notify_all();
    return 1;
}

void BatchPipeline::Work()
{
    const int imaging = StartImaging();
    std::unique_lock<std::mutex> hold(lock);
    while (!StopRequested()) {
        size_t index;
        if (TakeWrite(&index)) {
            Slot& slot = slots[index];
            slot.stage = Writing;
            hold.unlock();
            WriteOne(slot.image.get(), jobs[index], writeSettings, imaging);
            hold.lock();
            Release(slot);
            slot.stage = Finished;
        } else if (CanRead()) {
            index = nextRead++;
            Slot& slot = slots[index];
            slot.stage = Reading;
            ++reading;
            hold.unlock();
            ReadOne(
                slot.image.get(), jobs[index], readSettings, imaging,
                [this, index](long long bytes) { return Admit(index, bytes); },
                [this](long long bytes) { Expect(bytes); });
            hold.lock();
            --reading;
            Pass(slot);
            // What the image really holds: the block asked for has room for four
            // bytes a pixel, and a picture without alpha keeps three; and its
            // metadata, with the profile the decoder gave.
            if (slot.image->read)
                Hold(slot, HostImageBytes(slot.image->image) +
                               static_cast<long long>(CarriedMetadataBytes(slot.image->image.metadata)));
            else
                Release(slot);
            slot.stage = Read;
            if (readingStopped) {
                Release(slot);
                slot.stage = Finished;
            }
        } else if (ending && toWrite.empty()) {
            break;
        } else {
            changed.wait(hold);
            continue;
        }
        changed.notify_all();
    }
    hold.unlock();
    changed.notify_all();
    if (imaging)
        StopImaging();
}
