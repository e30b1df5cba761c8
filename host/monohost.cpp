// monohost: runs a filter module on image files, as an image editor would.
#include <windows.h>

#include <string>
#include <vector>

#include "host/batch.h"
#include "host/console.h"
#include "host/file_version.h"
#include "host/filter_call.h"
#include "host/filter_module.h"
#include "host/options.h"
#include "host/output_stream.h"
#include "host/settings_file.h"
#include "host/settings_folder.h"
#include "host/wic_image.h"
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

// One image: read, each of its pages (or frames) filtered by the module,
// written. The first page's dialog is answered as `answer` says; with the
// settings that answer saved, OK answers the further pages' dialogs, as for
// the further images of a batch. Cancelled when the module came back without
// having filtered a page.
ExitStatus FilterImage(const FilterModule& module, const SettingsFolder& folder, const ImageJob& job,
                       DialogAnswer answer)
{
    HostImage image;
    std::wstring error;
    std::vector<std::wstring> readWarnings, writeWarnings;
    if (!ReadImage(job.input, &image, &error, &readWarnings)) {
        ReportError(job.input, error);
        return Failed;
    }
    if (IsSameFile(job.input, job.output)) {
        ReportError(job.output, L"is the input file, which is never overwritten");
        return Failed;
    }
    const size_t pages = image.pages.size();
    for (size_t page = 0; page < pages; ++page) {
        const std::wstring label = FileName(job.input) + (pages == 1 ? L"" : L" " + std::wstring(PageNoun(image)) +
                                                                                 L" " + std::to_wstring(page + 1) +
                                                                                 L"/" + std::to_wstring(pages));
        const FilterOutcome outcome = CallFilterProc(module, &image.pages[page], folder.forModule,
                                                     page == 0 ? answer : AnswerOk, label);
        if (outcome.result == 0) {
            ReportError(job.input, L"the module could not filter the image (FilterProc returned 0)");
            return Failed;
        }
        if (outcome.strayCalls > 0)
            ReportWarning(job.input, std::to_wstring(outcome.strayCalls) +
                                         L" row calls of the module reached outside the image and were ignored");
        if (!outcome.finished) {
            ReportError(job.input, L"cancelled in the dialog; " + job.output + L" is not written");
            return Cancelled;
        }
        if (page == 0 && answer == AnswerCancel && outcome.dialogsSeen == 0)
            ReportWarning(job.input, L"the module showed no dialog, so --cancel answered nothing; "
                                     L"the image was filtered");
    }
    if (!WriteImage(job.output, image, &error, &writeWarnings)) {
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

ExitStatus FilterImages(const FilterModule& module, const SettingsFolder& folder,
                        const std::vector<ImageJob>& jobs, DialogAnswer answer)
{
    ExitStatus status = Done;
    int answered = 0;
    for (const ImageJob& job : jobs) {
        // Once the first image's dialog has been answered, the module has
        // saved those settings; its dialog for each further image opens with
        // them, and OK applies them again.
        const ExitStatus result = FilterImage(module, folder, job, answered ? AnswerOk : answer);
        if (result == Cancelled)
            return Cancelled;
        if (result == Failed)
            status = Failed;
        else
            answered = 1;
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

ExitStatus Run(const HostOptions& options)
{
    outputFault = options.fault;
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
    return FilterImages(module, folder, jobs, options.answer);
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
    StopHostWindow();
    StopImaging();
    return status;
}
