// monohost: runs a filter module on image files, as an image editor would.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "host/cli/image_jobs.h"
#include "host/cli/console.h"
#include "host/cli/console_stop.h"
#include "host/module/file_version.h"
#include "host/module/filter_call.h"
#include "host/module/filter_module.h"
#include "host/cli/batch_pipeline.h"
#include "host/cli/options.h"
#include "host/cli/page_picture.h"
#include "host/cli/progress.h"
#include "host/platform/error_text.h"
#include "host/platform/file_system.h"
#include "host/imaging/output_stream.h"
#include "host/module/settings_file.h"
#include "host/module/settings_folder.h"
#include "host/platform/stop_request.h"
#include "host/imaging/image_reader.h"
#include "host/imaging/image_writer.h"
#include "host/imaging/imaging.h"
#include "version/version.h"

namespace {

enum ExitStatus { Done = 0, Failed = 1, Cancelled = 2 };

std::wstring Widen(const std::string& text)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), &wide[0], length);
    return wide;
}

std::wstring FileName(const std::wstring& path)
{
    return path.substr(path.find_last_of(L"\\/") + 1);
}

std::wstring DescribeSettings(const HostSettings& settings)
{
    const wchar_t* name = ModeName(settings.mode);
    return L"mode " + std::to_wstring(settings.mode) + (name ? L" (" + std::wstring(name) + L")" : L"") +
           L", hue " + std::to_wstring(settings.hue) + L", saturation " +
           std::to_wstring(settings.saturation);
}

void PrintSettings(const SettingsFolder& folder)
{
    HostSettings settings;
    int bytesHeld = 0;
    if (ReadSettingsFile(folder.path, &settings, &bytesHeld))
        PrintOut(SettingsFilePath(folder.path) + L": " + DescribeSettings(settings) +
                 (bytesHeld < 12 ? L" (the file holds " + std::to_wstring(bytesHeld) +
                                       L" of its 12 bytes; the module reads the rest as 0)"
                                 : std::wstring()) +
                 L"\n");
    else
        PrintOut(L"no settings file in " + folder.path + L": the module starts from its defaults (" +
                 DescribeSettings(defaultSettings) + L")\n");
}

// The options --mode, --hue and --saturation change those fields of the file
// and keep the others (or the module's defaults when there is no file).
int WriteSettingsOptions(const HostOptions& options, const SettingsFolder& folder)
{
    HostSettings settings = defaultSettings;
    ReadSettingsFile(folder.path, &settings);
    if (options.hasMode)
        settings.mode = options.mode;
    if (options.hasHue)
        settings.hue = options.hue;
    if (options.hasSaturation)
        settings.saturation = options.saturation;
    std::wstring error;
    if (!WriteSettingsFile(folder.path, settings, &error)) {
        ReportError(SettingsFilePath(folder.path), error);
        return 0;
    }
    return 1;
}

// The module's part of one image, on the main thread: each of its pages (or
// frames) filtered. The first page's dialog is answered as `answer` says; with
// the settings that answer saved, OK answers the further pages' dialogs, as
// for the further images of a batch. Cancelled when the module came back
// without having filtered a page.
ExitStatus FilterStep(const FilterModule& module, const SettingsFolder& folder, const ImageJob& job,
                      HostImage* image, DialogAnswer answer)
{
    if (IsSameFile(job.input, job.output)) {
        ReportError(job.output, L"is the input file, which is never overwritten");
        return Failed;
    }
    const size_t pages = image->pages.size();
    for (size_t page = 0; page < pages; ++page) {
        const std::wstring label = FileName(job.input) + (pages == 1 ? L"" : L" " + std::wstring(PageNoun(*image)) +
                                                                                 L" " + std::to_wstring(page + 1) +
                                                                                 L"/" + std::to_wstring(pages));
        FilterOutcome outcome;
        {
            PagePicture picture(&image->pages[page]);
            ProgressBar bar(label);
            outcome = CallFilterProc(module, &picture, &bar, folder.forModule, page == 0 ? answer : AnswerOk);
        }
        if (outcome.result == 0) {
            ReportError(job.input, L"the module could not filter the image (FilterProc returned 0)");
            return Failed;
        }
        if (outcome.strayCalls > 0)
            ReportWarning(job.input, std::to_wstring(outcome.strayCalls) +
                                         L" row calls of the module reached outside the image and were ignored");
        if (!outcome.finished) {
            // A stop of the run cancels the dialog too; its own line tells what was not written.
            if (!StopRequested())
                ReportError(job.input, L"cancelled in the dialog; " + job.output + L" is not written");
            return Cancelled;
        }
        if (page == 0 && answer == AnswerCancel && outcome.dialogsSeen == 0)
            ReportWarning(job.input, L"the module showed no dialog, so --cancel answered nothing; "
                                     L"the image was filtered");
    }
    return Done;
}

ExitStatus ReportWrite(const ImageJob& job, int written, const std::wstring& error,
                       const std::vector<std::wstring>& readWarnings, const std::vector<std::wstring>& writeWarnings)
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

// --jobs 1: each image read, filtered and written before the next.
ExitStatus FilterImages(const FilterModule& module, const SettingsFolder& folder,
                        const std::vector<ImageJob>& jobs, DialogAnswer answer, const WriteSettings& settings)
{
    ExitStatus status = Done;
    int answered = 0;
    for (size_t i = 0; i < jobs.size(); ++i) {
        const ImageJob& job = jobs[i];
        if (StopRequested())
            return ReportStopped(jobs.size() - i, jobs.size());
        HostImage image;
        std::wstring error;
        std::vector<std::wstring> readWarnings, writeWarnings;
        if (!ReadImage(job.input, &image, &error, &readWarnings)) {
            ReportError(job.input, error);
            status = Failed;
            continue;
        }
        // Once the first image's dialog has been answered, the module has
        // saved those settings; its dialog for each further image opens with
        // them, and OK applies them again.
        const ExitStatus filtered = FilterStep(module, folder, job, &image, answered ? AnswerOk : answer);
        if (filtered == Cancelled)
            return StopRequested() ? ReportStopped(jobs.size() - i, jobs.size()) : Cancelled;
        if (filtered == Failed) {
            status = Failed;
            continue;
        }
        answered = 1;
        const int written = WriteImage(job.output, image, settings, &error, &writeWarnings);
        if (!written && StopRequested())
            return ReportStopped(jobs.size() - i, jobs.size());
        status = Worse(status, ReportWrite(job, written, error, readWarnings, writeWarnings));
    }
    return status;
}

// The module's version comes from its file's version resource: none of its
// code runs, so even a module that cannot be loaded can be told apart.
ExitStatus PrintVersions(const std::wstring& modulePath)
{
    PrintOut(L"monohost " ZQ_VERSION_TEXT L"\n");
    FileVersion version;
    std::wstring error;
    if (!ReadFileVersion(modulePath, &version, &error)) {
        ReportError(modulePath, error);
        return Failed;
    }
    PrintOut(L"module " + modulePath + L": " + (version.present ? VersionText(version) : L"no version resource") +
             L"\n");
    return Done;
}

// The held lines of an image that is done, and those of its write.
ExitStatus ShowDone(const ImageJob& job, const BatchImage& image, int handedBack, HeldMessages* held)
{
    WriteHeldMessages(*held);
    HeldMessages().swap(*held);
    return handedBack ? ReportWrite(job, image.written, image.writeError, image.readWarnings, image.writeWarnings)
                      : Done;
}

// More than one image and more than one job: workers read images ahead and
// write them behind; the module filters them here, in input order, and each
// image's lines are held until it is done, so that they come out as with
// --jobs 1.
ExitStatus FilterSideBySide(const FilterModule& module, const SettingsFolder& folder,
                            const std::vector<ImageJob>& jobs, DialogAnswer answer, const WriteSettings& settings,
                            int workers, long long budget, int showCounts)
{
    // One worker more than images can all be busy: one is always left to write.
    workers = int(std::min<size_t>(size_t(workers), jobs.size() + 1));
    if (StartPipeline(jobs, workers, budget, settings) == 0) {
        StopPipeline();
        return FilterImages(module, folder, jobs, answer, settings);
    }
    std::vector<HeldMessages> held(jobs.size());
    std::vector<char> handedBack(jobs.size());
    ExitStatus status = Done;
    int answered = 0, stopped = 0;
    size_t next = 0, shown = 0, end = jobs.size();  // taken, shown, and where the batch ends
    while (shown < end) {
        const PipelineEvent event = WaitForPipeline(next < end ? next : SIZE_MAX, shown < next ? shown : SIZE_MAX);
        if (event == PipelineStopped) {
            stopped = 1;
            break;
        }
        if (event == ImageDone) {
            status = Worse(status, ShowDone(jobs[shown], DoneImage(shown), handedBack[shown], &held[shown]));
            ++shown;
            continue;
        }
        BatchImage* image = TakeImage(next);
        ExitStatus filtered = Failed;
        HoldMessages(&held[next]);
        if (!image->read)
            ReportError(jobs[next].input, image->readError);
        else
            filtered = FilterStep(module, folder, jobs[next], &image->image, answered ? AnswerOk : answer);
        HoldMessages(nullptr);
        if (filtered == Done) {
            answered = 1;
            handedBack[next] = 1;
            WriteBehind(next);
        } else {
            SetAside(next);
        }
        if (filtered == Cancelled && StopRequested()) {
            stopped = 1;
            break;
        }
        if (filtered == Cancelled) {
            // What came before is still written; what was read ahead is dropped.
            StopReading();
            end = next + 1;
        }
        status = Worse(status, filtered);
        ++next;
    }
    const PipelineCounts counts = StopPipeline();
    if (stopped) {
        size_t unwritten = jobs.size() - next;
        // The lines of every image filtered, as --jobs 1 shows them when it
        // stops; the writes that gave up are counted, not reported one by one.
        for (; shown < next; ++shown) {
            const BatchImage& image = DoneImage(shown);
            const int gaveUp = handedBack[shown] && image.stopped;
            ShowDone(jobs[shown], image, handedBack[shown] && !gaveUp, &held[shown]);
            unwritten += size_t(gaveUp);
        }
        status = ReportStopped(unwritten, jobs.size());
    }
    if (showCounts)
        PrintOut(L"budget " + std::to_wstring(counts.budget) + L": held " + std::to_wstring(counts.heldPeak) +
                 L" together, " + std::to_wstring(counts.alonePeak) + L" alone, " +
                 std::to_wstring(counts.imagesPeak) + L" images at once\n");
    return status;
}

int LogicalProcessors()
{
    const DWORD count = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return count == 0 ? 1 : int(std::min<DWORD>(count, maxJobs));
}

ExitStatus Run(const HostOptions& options)
{
    if (options.help) {
        PrintOut(UsageText());
        return Done;
    }
    if (options.version)
        return PrintVersions(options.modulePath.empty() ? DefaultModulePath() : options.modulePath);
    const int settingsOptions = options.hasMode || options.hasHue || options.hasSaturation;
    if (!options.titleOnly && !options.optionOnly && !settingsOptions && options.paths.empty()) {
        ReportError(L"", L"nothing to do: name an INPUT and an OUTPUT image (see monohost --help)");
        return Failed;
    }
    std::vector<ImageJob> jobs;
    std::wstring file, error;
    if (!options.paths.empty() && !BuildJobs(options, &jobs, &file, &error)) {
        ReportError(file, error);
        return Failed;
    }

    const std::wstring modulePath = options.modulePath.empty() ? DefaultModulePath() : options.modulePath;
    FilterModule module;
    if (!LoadFilterModule(modulePath, &module, &error)) {
        ReportError(modulePath, error);
        return Failed;
    }
    if (options.titleOnly) {
        PrintOut(Widen(ModuleTitle(module)) + L"\n");
        return Done;
    }

    SettingsFolder folder;
    if (!OpenSettingsFolder(options.settingsDir, &folder, &error)) {
        ReportError(options.settingsDir.empty() ? L"the settings folder" : options.settingsDir, error);
        return Failed;
    }
    if (settingsOptions && !WriteSettingsOptions(options, folder))
        return Failed;
    if (options.optionOnly) {
        int dialogsSeen = 0;
        CallFilterOption(module, folder.forModule, options.answer, &dialogsSeen);
        PrintSettings(folder);
        return Done;
    }
    if (jobs.empty()) {
        PrintSettings(folder);
        return Done;
    }
    WriteSettings settings;
    settings.fault = options.fault;
    const int workers = options.jobs > 0 ? options.jobs : LogicalProcessors();
    if (workers == 1 || jobs.size() == 1)
        return FilterImages(module, folder, jobs, options.answer, settings);
    return FilterSideBySide(module, folder, jobs, options.answer, settings, workers,
                            options.testBudget > 0 ? options.testBudget : DefaultPipelineBudget(),
                            options.testBudget > 0);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    HostOptions options;
    std::wstring error;
    if (!ParseOptions(argc, argv, &options, &error)) {
        ReportError(L"", error);
        return Failed;
    }
    CatchConsoleStop();
    if (!StartImaging()) {
        ReportError(L"", L"the Windows Imaging Component is not available");
        return Failed;
    }
    if (!StartHostWindow()) {
        ReportError(L"", L"the host window cannot be created: " + DescribeLastError());
        StopImaging();
        return Failed;
    }
    const ExitStatus status = Run(options);
    StopDone();
    StopHostWindow();
    StopImaging();
    return status;
}
