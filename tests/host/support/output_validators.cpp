#include "tests/host/support/output_validators.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "tests/host/support/host_runner.h"
#include "tests/host/support/test_images.h"

namespace {

// Under Wine, CreateProcess runs a Unix program named by its Windows path,
// but hands it neither the standard handles given in STARTUPINFO (it gets
// those of the calling process) nor a process handle to wait on. So each
// validator runs under the machine's shell, which writes its output and its
// exit status into files that appear, whole, when it is done.
const char shell[] = "Z:\\bin\\sh";
const char script[] = "out=$1; shift; \"$@\" >\"$out.out\" 2>\"$out.err\"; echo $? >\"$out.part\"; "
                      "mv \"$out.part\" \"$out.status\"";
const DWORD validatorLimitMs = 60000;

struct Validator {
    const char* program;  // its Windows path
    std::vector<std::string> options;
    const char* okMark;  // a line that does not end in it is a complaint
    std::vector<std::string> complaintMarks;  // a line that starts with one of them is a complaint
    // With neither mark, any line on stderr is a complaint.
};

const Validator pngcheck = {"Z:\\usr\\bin\\pngcheck", {"-q"}, nullptr, {}};
const Validator jpeginfo = {"Z:\\usr\\bin\\jpeginfo", {"-c"}, " OK", {}};
const Validator tiffinfo = {"Z:\\usr\\bin\\tiffinfo", {"-D"}, nullptr, {}};
// A copy, which reads every frame's data (its --info reads none).
const Validator gifsicle = {"Z:\\usr\\bin\\gifsicle", {"-o", "/dev/null"}, nullptr, {}};
// The metadata's structure, in every format: EXIF and TIFF directories,
// their required fields, the offsets between them.
const Validator exiftool = {"Z:\\usr\\bin\\exiftool", {"-validate", "-warning", "-error", "-a"}, nullptr,
                            {"Warning", "Error"}};

// Complaints known and not counted as failures, each with the reason; the
// test shows them as notes, naming file and complaint.
struct KnownComplaint {
    const char* program;
    const char* words;  // the complaint holds them
    const char* reason;
};

const KnownComplaint knownComplaints[] = {
    // exiftool holds a JPEG's EXIF data to the fields that a camera must
    // write; monohost carries the EXIF data as its input holds it, and
    // makes none but the orientation's.
    {"exiftool", "Missing required JPEG ", "EXIF data carried as the input holds it"},
    // exiftool takes its list of a TIFF's compressions from the EXIF
    // standard's (none, LZW, JPEG, PackBits, modified Huffman); CCITT Group
    // 3 and 4 and Deflate are TIFF's own, and tiffinfo decodes them.
    {"exiftool", "Invalid value for IFD0 tag 0x0103 Compression", "a TIFF coding outside EXIF's list"},
    // It counts a bilevel strip's bits as one run, where each of a TIFF's
    // rows starts on a byte of its own.
    {"exiftool", "Oversized IFD0 StripByteCounts", "a bilevel strip whose rows each start on a byte"},
};

const KnownComplaint* Known(const std::string& program, const std::string& complaint)
{
    for (const KnownComplaint& known : knownComplaints)
        if (program == known.program && complaint.find(known.words) != std::string::npos)
            return &known;
    return nullptr;
}

std::vector<const Validator*> ValidatorsOf(const std::string& path)
{
    std::string extension = path.substr(std::min(path.size(), path.find_last_of('.')));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); });
    if (extension == ".png")
        return {&pngcheck, &exiftool};
    if (extension == ".jpg" || extension == ".jpeg")
        return {&jpeginfo, &exiftool};
    if (extension == ".tif" || extension == ".tiff")
        return {&tiffinfo, &exiftool};
    if (extension == ".gif")
        return {&gifsicle, &exiftool};
    return {};
}

// Wine's own export: the Unix path of a Windows one, in memory of the
// process heap. Absent on Windows.
typedef char*(CDECL* UnixPathOf)(LPCWSTR);

UnixPathOf UnixPaths()
{
    static const UnixPathOf function = reinterpret_cast<UnixPathOf>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    return function;
}

std::string UnixPath(const std::string& path)
{
    const std::wstring wide(path.begin(), path.end());
    char* unix = UnixPaths()(wide.c_str());
    if (unix == nullptr)
        return "";
    const std::string text = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return text;
}

// Why the validators cannot run here, or "".
std::string Unavailable()
{
    if (UnixPaths() == nullptr)
        return "not running under Wine";
    for (const char* program :
         {shell, pngcheck.program, jpeginfo.program, tiffinfo.program, gifsicle.program, exiftool.program})
        if (GetFileAttributesA(program) == INVALID_FILE_ATTRIBUTES)
            return std::string(program) + " is missing (scripts/setup.sh installs it)";
    return "";
}

int ValidatorsRun()
{
    static const int run = [] {
        const std::string reason = Unavailable();
        if (!reason.empty())
            fprintf(stderr, "note: the outputs are not validated: %s\n", reason.c_str());
        return reason.empty();
    }();
    return run;
}

std::string FileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        if (end > at)
            lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The validator's complaints about the file at `path` (Windows), each a line.
std::vector<std::string> Run(const Validator& validator, const std::string& path)
{
    static int runs = 0;
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    const std::string results = std::string(folder) + "monohost_validation_" +
                                std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++runs);
    const std::string name = validator.program + std::string(validator.program).find_last_of('\\') + 1;
    std::string commandLine = std::string(shell) + " -c " + Quote(script) + " sh " + Quote(UnixPath(results)) + " " +
                              Quote(UnixPath(validator.program));
    for (const std::string& option : validator.options)
        commandLine += " " + Quote(option);
    commandLine += " " + Quote(UnixPath(path));

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return {name + " could not be started: error " + std::to_string(GetLastError())};
    if (process.hProcess != nullptr)
        CloseHandle(process.hProcess);
    if (process.hThread != nullptr)
        CloseHandle(process.hThread);
    const std::string status = results + ".status";
    const DWORD start = GetTickCount();
    while (GetFileAttributesA(status.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount() - start > validatorLimitMs)
            return {name + " gave no answer in " + std::to_string(validatorLimitMs / 1000) + " s"};
        Sleep(5);
    }
    const std::string exitStatus = FileText(status).substr(0, FileText(status).find('\n'));
    const std::string out = FileText(results + ".out"), err = FileText(results + ".err");
    for (const char* suffix : {".status", ".out", ".err"})
        DeleteFileA((results + suffix).c_str());

    std::vector<std::string> complaints;
    if (validator.okMark != nullptr) {
        const std::string mark = validator.okMark;
        for (const std::string& line : Lines(out + err)) {
            const std::string trimmed = line.substr(0, line.find_last_not_of(' ') + 1);
            if (trimmed.size() < mark.size() || trimmed.compare(trimmed.size() - mark.size(), mark.size(), mark) != 0)
                complaints.push_back(line);
        }
    } else if (!validator.complaintMarks.empty()) {
        for (const std::string& line : Lines(out + err))
            for (const std::string& mark : validator.complaintMarks)
                if (line.compare(0, mark.size(), mark) == 0)
                    complaints.push_back(line);
    } else {
        complaints = Lines(err);
    }
    if (complaints.empty() && exitStatus != "0")
        complaints = Lines(out + err);
    if (complaints.empty() && exitStatus != "0")
        complaints.push_back("exit status " + exitStatus);
    std::vector<std::string> counted;
    for (const std::string& complaint : complaints) {
        const KnownComplaint* known = Known(name, complaint);
        if (known == nullptr)
            counted.push_back(path + ": " + name + ": " + complaint);
        else
            printf("known (%s): %s: %s: %s\n", known->reason, path.c_str(), name.c_str(), complaint.c_str());
    }
    return counted;
}

int IsFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

OutputFiles::File Snapshot(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return OutputFiles::File{path, 0, 0};
    return OutputFiles::File{path, (unsigned long long)data.nFileSizeHigh << 32 | data.nFileSizeLow,
                             (unsigned long long)data.ftLastWriteTime.dwHighDateTime << 32 |
                                 data.ftLastWriteTime.dwLowDateTime};
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> paths;
    for (const std::string& name : FolderEntries(folder))
        if (!IsFolder(folder + "\\" + name))
            paths.push_back(folder + "\\" + name);
    return paths;
}

}  // namespace

OutputFiles OutputsBefore(const std::vector<std::string>& args)
{
    // monohost's own reading of its command line: the options that take a
    // value, "--" before paths only, then INPUT OUTPUT pairs or two folders.
    static const char* const withValue[] = {"--module", "--settings-dir", "--mode",       "--hue",        "--saturation",
                                            "--format", "--jobs",         "--test-fault", "--test-budget"};
    std::vector<std::string> paths;
    int onlyPaths = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (onlyPaths || word.size() < 2 || word.compare(0, 2, "--") != 0) {
            paths.push_back(word);
        } else if (word == "--") {
            onlyPaths = 1;
        } else if (word.find('=') == std::string::npos &&
                   std::find(std::begin(withValue), std::end(withValue), word) != std::end(withValue)) {
            ++i;
        }
    }
    OutputFiles outputs;
    if (paths.size() == 2 && IsFolder(paths[0])) {
        std::string folder = paths[1];
        while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
            folder.pop_back();
        outputs.folders.push_back(folder);
        for (const std::string& path : FilesIn(folder))
            outputs.files.push_back(Snapshot(path));
        return outputs;
    }
    for (size_t i = 1; i < paths.size(); i += 2)
        outputs.files.push_back(Snapshot(paths[i]));
    return outputs;
}

std::vector<std::string> ValidateImageFile(const std::string& path)
{
    std::vector<std::string> complaints;
    if (!ValidatorsRun())
        return complaints;
    for (const Validator* validator : ValidatorsOf(path)) {
        const std::vector<std::string> found = Run(*validator, path);
        complaints.insert(complaints.end(), found.begin(), found.end());
    }
    return complaints;
}

std::vector<std::string> ValidateOutputs(const OutputFiles& before)
{
    std::vector<OutputFiles::File> now;
    for (const OutputFiles::File& file : before.files)
        now.push_back(Snapshot(file.path));
    for (const std::string& folder : before.folders)
        for (const std::string& path : FilesIn(folder))
            if (std::none_of(before.files.begin(), before.files.end(),
                             [&](const OutputFiles::File& file) { return file.path == path; }))
                now.push_back(Snapshot(path));
    std::vector<std::string> complaints;
    for (const OutputFiles::File& file : now) {
        const auto earlier = std::find_if(before.files.begin(), before.files.end(),
                                          [&](const OutputFiles::File& old) { return old.path == file.path; });
        const int changed = earlier == before.files.end() || earlier->size != file.size ||
                            earlier->writeTime != file.writeTime;
        if (file.writeTime == 0 || !changed)
            continue;
        const std::vector<std::string> found = ValidateImageFile(file.path);
        complaints.insert(complaints.end(), found.begin(), found.end());
    }
    return complaints;
}
