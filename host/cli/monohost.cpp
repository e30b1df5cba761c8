// monohost: runs a filter module on image files, as an image editor would.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "host/cli/batch_pipeline.h"
#include "host/cli/batch_run.h"
#include "host/cli/console.h"
#include "host/cli/console_stop.h"
#include "host/cli/image_jobs.h"
#include "host/cli/options.h"
#include "host/imaging/imaging.h"
#include "host/module/file_version.h"
#include "host/module/filter_call.h"
#include "host/module/filter_module.h"
#include "host/module/settings_file.h"
#include "host/module/settings_folder.h"
#include "host/platform/error_text.h"
#include "host/platform/stop_request.h"
#include "version/version.h"

namespace {

// Converts from the system's ANSI code page, measuring first and then filling. An empty text
// measures 0 and gives an empty result.
std::wstring Widen(const std::string& text)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), &wide[0], length);
    return wide;
}

std::wstring DescribeSettings(const HostSettings& settings)
{
    const wchar_t* name = ModeName(settings.mode);
    return L"mode " + std::to_wstring(settings.mode) + (name ? L" (" + std::wstring(name) + L")" : L"") +
           L", hue " + std::to_wstring(settings.hue) + L", saturation " +
           std::to_wstring(settings.saturation);
}

// Reads the file anew instead of printing what was meant to be written, so the output shows what
// the file holds now, after the options or the dialog changed it.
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
    // The defaults go in first because the result of the read is ignored: having no file yet is no
    // error here.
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

// Under Wine, ntdll exports its version; Windows' does not.
int UnderWine()
{
    // ntdll is mapped into each Windows process, so its handle can be looked up without loading it
    // or holding a reference.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The module's window, which parents its dialog and receives its progress.
// Without a display (no X server under Wine) no window can be made at all.
int OpenHostWindow()
{
    if (StartHostWindow())
        return 1;
    // Taken before UnderWine is asked, whose system calls could replace the last error.
    const std::wstring cause = DescribeLastError();
    if (UnderWine())
        ReportError(L"", L"no window can be made here, so the module cannot be called: Wine has no display. Set "
                         L"DISPLAY to a running X server, or let Wine run without one (with --accept or --cancel) "
                         L"through its null graphics driver: wine reg add 'HKCU\\Software\\Wine\\Drivers' /v Graphics "
                         L"/d null /f (" + cause + L")");
    else
        ReportError(L"", L"no window can be made here, so the module cannot be called (" + cause + L")");
    return 0;
}

int LogicalProcessors()
{
    // The count covers all processor groups and is 0 when the call fails, which becomes one
    // worker. More than maxJobs is cut to the limit that --jobs has too.
    const DWORD count = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return count == 0 ? 1 : int(std::min<DWORD>(count, maxJobs));
}

// Goes from the requests that need least to those that need most: help, versions, the job list,
// the module, its title, the settings folder, the window and at last the images. Each stage may
// return early, because wmain does the closing steps whatever the status.
ExitStatus Run(const HostOptions& options)
{
    if (options.help) {
        PrintOut(UsageText());
        return Done;
    }
    // Comes before the module is loaded and before the check for something to do, since --version
    // needs neither images nor a working module.
    if (options.version)
        return PrintVersions(options.modulePath.empty() ? DefaultModulePath() : options.modulePath);
    const int settingsOptions = options.hasMode || options.hasHue || options.hasSaturation;
    if (!options.titleOnly && !options.optionOnly && !settingsOptions && options.paths.empty()) {
        ReportError(L"", L"nothing to do: name an INPUT and an OUTPUT image (see monohost --help)");
        return Failed;
    }
    std::vector<ImageJob> jobs;
    std::wstring file, error;
    // Built before the module is loaded, so a mistake in the names is reported without running
    // module code. For two folders this step has already created the output folder.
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
    // The title needs only the loaded module, so this returns before the settings folder is
    // opened.
    if (options.titleOnly) {
        PrintOut(Widen(ModuleTitle(module)) + L"\n");
        return Done;
    }

    SettingsFolder folder;
    if (!OpenSettingsFolder(options.settingsDir, &folder, &error)) {
        ReportError(options.settingsDir.empty() ? L"the settings folder" : options.settingsDir, error);
        return Failed;
    }
    // The file has to be written before the module is called, so that the call finds the new
    // values there.
    if (settingsOptions && !WriteSettingsOptions(options, folder))
        return Failed;
    // Only a call of the module needs a window: the help, the versions, the
    // title and the settings file do without a display.
    if ((options.optionOnly || !jobs.empty()) && !OpenHostWindow())
        return Failed;
    if (options.optionOnly) {
        int dialogsSeen = 0;
        CallFilterOption(module, folder.forModule, options.answer, &dialogsSeen);
        // Printed whichever way the dialog was closed; the dialog's outcome does not change the
        // exit status.
        PrintSettings(folder);
        return Done;
    }
    // An empty list here means that settings options stood alone: without them Run has returned
    // earlier, and a folder without images fails in BuildJobs.
    if (jobs.empty()) {
        PrintSettings(folder);
        return Done;
    }
    // The values are matched to the fields by position. The run points to locals of this function,
    // namely the module, the folder and the JPEG record below, so they must outlive the filtering
    // call that uses it.
    ImageRun run = {&module, &folder, options.answer, WriteSettings{}, options.verbose, ReadSettings{}};
    run.writeSettings.fault = options.fault;
    run.writeSettings.tiffCompression = options.tiffCompression;
    run.writeSettings.jpegQuality = options.quality;
    JpegEncoderRecord jpegRecord;
    run.writeSettings.jpegRecord = &jpegRecord;
    // An image held whole is within the budget of a batch as the machine
    // makes it, whatever budget a test sets.
    const long long budget = DefaultPipelineBudget();
    // A test size replaces the limit outright, even above the budget. Otherwise the smaller of the
    // two counts, so an image larger than the budget is not held whole on a machine with little
    // memory.
    run.readSettings.heldBytes = options.testStream > 0 ? options.testStream : std::min(heldImageBytes, budget);
    if (options.testStream > 0)
        run.readSettings.sizes = SmallStreamSizes(options.testStream);
    // Copied after a test may have replaced the sizes, so that the writer's strips belong to the
    // same set as the reader's.
    run.writeSettings.stripBytes = run.readSettings.sizes.writerStrip;
    run.readSettings.space = MeasureAddressSpace();
    const int workers = options.jobs > 0 ? options.jobs : LogicalProcessors();
    // With one worker or one image there is nothing to do side by side, so the plain path is taken
    // and --test-budget has no effect.
    if (workers == 1 || jobs.size() == 1)
        return FilterImages(run, jobs);
    // The last argument tells the pipeline whether the budget was set by a test or worked out for
    // the machine.
    return FilterSideBySide(run, jobs, workers, options.testBudget > 0 ? options.testBudget : budget,
                            options.testBudget > 0);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    HostOptions options;
    std::wstring error;
    // Nothing has been started yet, so a wrong option can return without the closing steps.
    if (!ParseOptions(argc, argv, &options, &error)) {
        ReportError(L"", error);
        return Failed;
    }
    // Installed before Run, so that a stop is caught from the loading of the module onwards.
    CatchConsoleStop();
    if (!StartImaging()) {
        ReportError(L"", L"the Windows Imaging Component is not available");
        return Failed;
    }
    const ExitStatus status = Run(options);
    // Run has returned, so its files are dealt with and a waiting close handler may go on. The
    // process can end from here, which is why this comes before the window and imaging are closed.
    StopDone();
    StopHostWindow();
    StopImaging();
    return status;
}
