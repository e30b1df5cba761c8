#include "host/cli/batch_run.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdint>

#include "host/cli/background_colour.h"
#include "host/cli/batch_pipeline.h"
#include "host/cli/console.h"
#include "host/cli/page_picture.h"
#include "host/cli/progress.h"
#include "host/cli/streamed_picture.h"
#include "host/imaging/image_source.h"
#include "host/imaging/image_reader.h"
#include "host/module/filter_call.h"
#include "host/platform/file_system.h"
#include "host/platform/stop_request.h"

namespace {

std::wstring FileName(const std::wstring& path)
{
    return path.substr(path.find_last_of(L"\\/") + 1);
}

// One page through the module: from its pixels, filtered in place, or from
// its decoder into its spool when the image is streamed. 0 and *error (of
// the input or, *ofOutput, of the output) when a streamed page's rows could
// not be decoded or spooled.
FilterOutcome FilterPage(const ImageRun& run, const ImageJob& job, HostImage* image, size_t page, ImageSource* source,
                         long long* spoolMemory, ProgressBar* bar, DialogAnswer answer, int* spooled,
                         std::wstring* error, int* ofOutput)
{
    *spooled = 1;
    if (!IsStreamed(*image)) {
        PagePicture picture(&image->pages[page]);
        return CallFilterProc(*run.module, &picture, bar, run.folder->forModule, answer);
    }
    FilterOutcome outcome = {};
    *ofOutput = 0;
    if (!source->SelectPage(page, run.readSettings.sizes.sourceStrip, error)) {
        *spooled = 0;
        outcome.result = 1;
        outcome.finished = 1;
        return outcome;
    }
    StreamedPicture picture(source, &image->pages[page], source->KeepsAlphaIfAny(page), *spoolMemory,
                            FolderOf(job.output), run.writeSettings.fault);
    outcome = CallFilterProc(*run.module, &picture, bar, run.folder->forModule, answer);
    if (outcome.result != 0 && outcome.finished) {
        *spooled = picture.Finish(error, ofOutput);
        if (*spooled)
            *spoolMemory -= image->pages[page].spool->MemoryBytes();
    }
    return outcome;
}

// The module's part of one image, on the main thread: each of its pages (or
// frames) filtered. The first page's dialog is answered as `answer` says; with
// the settings that answer saved, OK answers the further pages' dialogs, as
// for the further images of a batch. Cancelled when the module came back
// without having filtered a page. A streamed image is decoded here, and what
// its decoding could not keep or had to change is added to *readWarnings.
ExitStatus FilterStep(const ImageRun& run, const ImageJob& job, HostImage* image, DialogAnswer answer,
                      ImageLines* lines, std::vector<std::wstring>* readWarnings)
{
    if (IsSameFile(job.input, job.output)) {
        lines->Error(job.output, L"is the input file, which is never overwritten");
        return Failed;
    }
    ImageSource source;
    std::wstring error;
    if (IsStreamed(*image) && !source.Open(image, &error, readWarnings)) {
        lines->Error(job.input, error);
        return Failed;
    }
    long long spoolMemory = run.readSettings.sizes.spoolMemory;
    const size_t pages = image->pages.size();
    for (size_t page = 0; page < pages; ++page) {
        const std::wstring label = FileName(job.input) + (pages == 1 ? L"" : L" " + std::wstring(PageNoun(*image)) +
                                                                                 L" " + std::to_wstring(page + 1) +
                                                                                 L"/" + std::to_wstring(pages));
        FilterOutcome outcome;
        int spooled = 1, ofOutput = 0;
        {
            ProgressBar bar(label, lines);
            outcome = FilterPage(run, job, image, page, &source, &spoolMemory, &bar, page == 0 ? answer : AnswerOk,
                                 &spooled, &error, &ofOutput);
        }
        if (outcome.result == 0) {
            lines->Error(job.input, L"the module could not filter the image (FilterProc returned 0)");
            return Failed;
        }
        if (outcome.strayCalls > 0)
            lines->Warning(job.input, std::to_wstring(outcome.strayCalls) +
                                          L" row calls of the module reached outside the image and were ignored");
        if (!outcome.finished) {
            // A stop of the run cancels the dialog too; its own line tells what was not written.
            if (!StopRequested())
                lines->Error(job.input, L"cancelled in the dialog; " + job.output + L" is not written");
            return Cancelled;
        }
        if (!spooled) {
            if (StopRequested())
                return Cancelled;
            lines->Error(ofOutput ? job.output : job.input, error);
            return Failed;
        }
        if (page == 0 && answer == AnswerCancel && outcome.dialogsSeen == 0)
            lines->Warning(job.input, L"the module showed no dialog, so --cancel answered nothing; "
                                      L"the image was filtered");
    }
    FilterBackground(run.folder->path, &image->metadata);
    return Done;
}

// What each write chose, shown with --verbose; a line about the platform
// that every such output shares is shown once a run, with the first.
class VerboseNotes {
public:
    explicit VerboseNotes(int shown) : shown(shown) {}
    void Show(const ImageJob& job, const WriteNotes& notes)
    {
        if (!shown)
            return;
        if (!notes.platform.empty() && !platformTold)
            PrintOut(L"  " + notes.platform + L"\n");
        platformTold |= !notes.platform.empty();
        for (const std::wstring& choice : notes.choices)
            PrintOut(L"  " + job.output + L": " + choice + L"\n");
    }

private:
    int shown;
    int platformTold = 0;
};

ExitStatus ReportWrite(const ImageJob& job, int written, const std::wstring& error,
                       const std::vector<std::wstring>& readWarnings, const std::vector<std::wstring>& writeWarnings,
                       const WriteNotes& notes, VerboseNotes* verbose)
{
    if (!written) {
        ReportError(job.output, error);
        return Failed;
    }
    // What the input held that did not come through is told once the output
    // exists, with the rest of its story.
    for (const std::wstring& warning : readWarnings)
        ReportWarning(job.input, warning);
    for (const std::wstring& warning : writeWarnings)
        ReportWarning(job.output, warning);
    verbose->Show(job, notes);
    PrintOut(L"  saved " + job.output + L"\n");
    return Done;
}

ExitStatus ReportStopped(size_t unwritten, size_t images)
{
    ReportError(L"", L"stopped: " + std::to_wstring(unwritten) + L" of " + std::to_wstring(images) +
                         L" images not written");
    return Cancelled;
}

ExitStatus Worse(ExitStatus status, ExitStatus result)
{
    return status == Cancelled || result == Cancelled ? Cancelled : status == Failed ? Failed : result;
}

// The held lines of an image that is done, and those of its write.
ExitStatus ShowDone(const ImageJob& job, const BatchImage& image, int handedBack, ImageLines* lines,
                    VerboseNotes* verbose)
{
    lines->WriteHeld();
    return handedBack ? ReportWrite(job, image.written, image.writeError, image.readWarnings, image.writeWarnings,
                                    image.writeNotes, verbose)
                      : Done;
}

}  // namespace

ExitStatus FilterImages(const ImageRun& run, const std::vector<ImageJob>& jobs)
{
    VerboseNotes verbose(run.verbose);
    ExitStatus status = Done;
    int answered = 0;
    for (size_t i = 0; i < jobs.size(); ++i) {
        const ImageJob& job = jobs[i];
        if (StopRequested())
            return ReportStopped(jobs.size() - i, jobs.size());
        HostImage image;
        std::wstring error;
        std::vector<std::wstring> readWarnings, writeWarnings;
        WriteNotes notes;
        if (!ReadImage(job.input, &image, &error, &readWarnings, nullptr, ReadSettingsFor(run.readSettings, job))) {
            ReportError(job.input, error);
            status = Failed;
            continue;
        }
        // Once the first image's dialog has been answered, the module has
        // saved those settings; its dialog for each further image opens with
        // them, and OK applies them again.
        ImageLines lines;
        const ExitStatus filtered =
            FilterStep(run, job, &image, answered ? AnswerOk : run.answer, &lines, &readWarnings);
        if (filtered == Cancelled)
            return StopRequested() ? ReportStopped(jobs.size() - i, jobs.size()) : Cancelled;
        if (filtered == Failed) {
            status = Failed;
            continue;
        }
        answered = 1;
        const int written = WriteImage(job.output, image, run.writeSettings, &error, &writeWarnings, &notes);
        if (!written && StopRequested())
            return ReportStopped(jobs.size() - i, jobs.size());
        status = Worse(status, ReportWrite(job, written, error, readWarnings, writeWarnings, notes, &verbose));
    }
    return status;
}

// More than one image and more than one job: workers read images ahead and
// write them behind; the module filters them here, in input order, and each
// image's lines are held until it is done, so that they come out as with
// --jobs 1.
ExitStatus FilterSideBySide(const ImageRun& run, const std::vector<ImageJob>& jobs, int workers, long long budget,
                            int showCounts)
{
    BatchPipeline pipeline(jobs, budget, run.readSettings, run.writeSettings);
    // One worker more than images can all be busy: one is always left to write.
    workers = int(std::min<size_t>(size_t(workers), jobs.size() + 1));
    if (pipeline.Start(workers) == 0) {
        pipeline.Stop();
        return FilterImages(run, jobs);
    }
    std::vector<ImageLines> lines(jobs.size(), ImageLines(1));
    VerboseNotes verbose(run.verbose);
    std::vector<char> handedBack(jobs.size());
    ExitStatus status = Done;
    int answered = 0, stopped = 0;
    size_t next = 0, shown = 0, end = jobs.size();  // taken, shown, and where the batch ends
    while (shown < end) {
        const PipelineEvent event = pipeline.Wait(next < end ? next : SIZE_MAX, shown < next ? shown : SIZE_MAX);
        if (event == PipelineStopped) {
            stopped = 1;
            break;
        }
        if (event == ImageDone) {
            status = Worse(status,
                           ShowDone(jobs[shown], pipeline.Done(shown), handedBack[shown], &lines[shown], &verbose));
            ++shown;
            continue;
        }
        BatchImage* image = pipeline.Take(next);
        ExitStatus filtered = Failed;
        if (!image->read)
            lines[next].Error(jobs[next].input, image->readError);
        else
            filtered = FilterStep(run, jobs[next], &image->image, answered ? AnswerOk : run.answer, &lines[next],
                                  &image->readWarnings);
        if (filtered == Done) {
            answered = 1;
            handedBack[next] = 1;
            pipeline.WriteBehind(next);
        } else {
            pipeline.SetAside(next);
        }
        if (filtered == Cancelled && StopRequested()) {
            stopped = 1;
            break;
        }
        if (filtered == Cancelled) {
            // What came before is still written; what was read ahead is dropped.
            pipeline.StopReading();
            end = next + 1;
        }
        status = Worse(status, filtered);
        ++next;
    }
    const PipelineCounts counts = pipeline.Stop();
    if (stopped) {
        size_t unwritten = jobs.size() - next;
        // The lines of every image filtered, as --jobs 1 shows them when it
        // stops; the writes that gave up are counted, not reported one by one.
        for (; shown < next; ++shown) {
            const BatchImage& image = pipeline.Done(shown);
            const int gaveUp = handedBack[shown] && image.stopped;
            ShowDone(jobs[shown], image, handedBack[shown] && !gaveUp, &lines[shown], &verbose);
            unwritten += size_t(gaveUp);
        }
        status = ReportStopped(unwritten, jobs.size());
    }
    // And what the process held at most, as the system counts it.
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    if (showCounts)
        PrintOut(L"budget " + std::to_wstring(counts.budget) + L": held " + std::to_wstring(counts.heldPeak) +
                 L" together, " + std::to_wstring(counts.alonePeak) + L" alone, " +
                 std::to_wstring(counts.imagesPeak) + L" images at once; peak working set " +
                 std::to_wstring(GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory)
                                     ? static_cast<long long>(memory.PeakWorkingSetSize)
                                     : -1LL) +
                 L"\n");
    return status;
}
