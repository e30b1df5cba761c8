/*
 * Reads the command line into a HostOptions by means of one table, which also supplies the option
 * part of the usage text. ParseOptions separates paths from options, looks each option up with
 * FindOption and lets the entry say whether a value follows and where it goes. Checks in the table
 * refuse bad values with a message, and the first failure ends the parsing. Combinations that
 * depend on the whole line are checked after the last word.
 */
#include "host/cli/options.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <cwctype>

#include "host/containers/tiff_compression.h"
#include "host/module/settings_file.h"

namespace {

// Accepts a decimal number within low to high, both included, and leaves *value alone otherwise.
// The whole text must be used up: "12x" stops at the x and is refused. A number too large for a
// long comes back as the largest long, which lies outside the ranges used here.
int ParseNumber(const std::wstring& text, int low, int high, int* value)
{
    if (text.empty())
        return 0;
    wchar_t* end = nullptr;
    const long number = wcstol(text.c_str(), &end, 10);
    if (*end != L'\0' || number < low || number > high)
        return 0;
    *value = int(number);
    return 1;
}

// A test option's number of bytes above 0.
int ParseBytes(const wchar_t* option, const std::wstring& value, long long* bytes, std::wstring* error)
{
    // Stays null when the value does not begin with a digit, because wcstoll is then not called.
    // That first test also refuses a sign or a leading blank, which wcstoll would accept.
    wchar_t* end = nullptr;
    *bytes = value.empty() || !iswdigit(value[0]) ? 0 : wcstoll(value.c_str(), &end, 10);
    // The order matters: without a parse the number is 0, and the first test ends the condition
    // before the null end pointer is read. LLONG_MAX is what wcstoll returns on overflow, so it is
    // refused as a number.
    if (*bytes <= 0 || *end != L'\0' || *bytes == LLONG_MAX) {
        *error = std::wstring(option) + L" " + value + L": use a number of bytes above 0";
        return 0;
    }
    return 1;
}

// Checks an option's value (empty for one that takes none) and stores what it
// means: 1, or 0 with the message in *error when the value is refused.
using OptionCheck = int (*)(const std::wstring& value, HostOptions* options, std::wstring* error);

// One row of the table. Exactly one of text, flag and check is set: ParseOptions tries them in
// that order and calls check without testing it, so a row with none of them would call a null
// pointer.
struct OptionEntry {
    const wchar_t* name;
    const wchar_t* argument;  // the value's name in the usage text; null when it takes none
    const wchar_t* help;      // its lines of the usage text; null for one the text leaves out
    // What it sets, one of: the value as it stands, 1, or what the check makes of the value.
    std::wstring HostOptions::*text;
    int HostOptions::*flag;
    // The table fills this with lambdas that capture nothing, since only those convert to a plain
    // function pointer. What they need has to come in as arguments.
    OptionCheck check;
};

// AskPerson stands for no answer chosen yet. Giving the same option twice is accepted; only the
// opposite one after it is refused.
int SetAnswer(DialogAnswer answer, HostOptions* options, std::wstring* error)
{
    if (options->answer != AskPerson && options->answer != answer) {
        *error = L"--accept and --cancel exclude each other";
        return 0;
    }
    options->answer = answer;
    return 1;
}

// The options in the order of the usage text, which is made from this table.
const OptionEntry optionTable[] = {
    {L"--module", L"PATH", L"the filter module (default: ZQ_MONO.dll beside monohost)",
     &HostOptions::modulePath, nullptr, nullptr},
    {L"--settings-dir", L"DIR",
     L"the folder of the settings file zq_mono.dat\n"
     L"(default: ZQ_MONO in the user's application data)",
     &HostOptions::settingsDir, nullptr, nullptr},
    {L"--mode", L"M",
     L"write the settings before the call: M is 0 to 4 or\n"
     L"weighted, rgb-balanced, brightness, hue, hue-saturation", nullptr, nullptr,
     [](const std::wstring& value, HostOptions* options, std::wstring* error) {
         if (!ModeFromName(value, &options->mode)) {
             *error = L"--mode " + value +
                      L": use 0 to 4 or weighted, rgb-balanced, brightness, hue, hue-saturation";
             return 0;
         }
         // Set only once the value has been accepted. The flag is needed because 0 is a valid
         // mode, hue and saturation, so the number alone cannot tell "given as 0" from "not
         // given". WriteSettingsOptions changes just the fields whose flag is set.
         options->hasMode = 1;
         return 1;
     }},
    {L"--hue", L"H", L"hue in degrees, 0 to 359", nullptr, nullptr,
     [](const std::wstring& value, HostOptions* options, std::wstring* error) {
         if (!ParseNumber(value, 0, 359, &options->hue)) {
             *error = L"--hue " + value + L": use a whole number of degrees from 0 to 359";
             return 0;
         }
         options->hasHue = 1;
         return 1;
     }},
    {L"--saturation", L"S",
     L"saturation, 0 to 100\n"
     L"(given alone, these change only the settings file)", nullptr, nullptr,
     [](const std::wstring& value, HostOptions* options, std::wstring* error) {
         if (!ParseNumber(value, 0, 100, &options->saturation)) {
             *error = L"--saturation " + value + L": use a whole number from 0 to 100";
             return 0;
         }
         options->hasSaturation = 1;
         return 1;
     }},
    {L"--accept", nullptr, L"answer the module's dialog with OK, without a person", nullptr,
     nullptr,
     [](const std::wstring&, HostOptions* options, std::wstring* error) {
         return SetAnswer(AnswerOk, options, error);
     }},
    {L"--cancel", nullptr, L"answer it with Cancel: nothing is written", nullptr, nullptr,
     [](const std::wstring&, HostOptions* options, std::wstring* error) {
         return SetAnswer(AnswerCancel, options, error);
     }},
    {L"--option", nullptr, L"only show the module's settings dialog (FilterOption)", nullptr,
     &HostOptions::optionOnly, nullptr},
    {L"--title", nullptr, L"print the module's title", nullptr, &HostOptions::titleOnly, nullptr},
    {L"--version", nullptr,
     L"print monohost's version and the module's, read from\n"
     L"the module file without loading it", nullptr, &HostOptions::version, nullptr},
    {L"--format", L"EXT", L"folder to folder: write every output as EXT (e.g. png)", nullptr,
     nullptr,
     [](const std::wstring& value, HostOptions* options, std::wstring*) {
         // "png" and ".png" both become ".png". An empty value stays empty, which later counts as
         // no format given. Whether the extension is a known one is checked by FolderJobs, not
         // here.
         options->format = (value.empty() || value[0] == L'.' ? L"" : L".") + value;
         return 1;
     }},
    {L"--jobs", L"N",
     L"a batch reads and writes N images side by side, 1 to 64\n"
     L"(default: one a logical processor); 1 does one at a time", nullptr, nullptr,
     [](const std::wstring& value, HostOptions* options, std::wstring* error) {
         // The upper limit is the constant that also caps the default number of workers; the usage
         // text spells it out as 64 and has to follow if it changes.
         if (!ParseNumber(value, 1, maxJobs, &options->jobs)) {
             *error = L"--jobs " + value + L": use a whole number of threads from 1 to " + std::to_wstring(maxJobs);
             return 0;
         }
         return 1;
     }},
    {L"--compression", L"C",
     L"TIFF outputs: none, lzw, deflate, packbits, g3 or g4 for\n"
     L"every page (default: each input page's compression where\n"
     L"it can be kept, else lzw); g3 and g4 for black-and-white\n"
     L"pages only, the others get lzw", nullptr, nullptr,
     [](const std::wstring& value, HostOptions* options, std::wstring* error) {
         // This copy cuts each wide character to a byte, so the test below looks at the wide value
         // before the name is used. Without it a character such as U+016C, whose low byte is the
         // letter l, could pass as part of "lzw". Capital letters are refused as well.
         const std::string name(value.begin(), value.end());
         if (value.find_first_not_of(L"abcdefghijklmnopqrstuvwxyz0123456789") != std::wstring::npos ||
             !TiffCompressionByName(name, &options->tiffCompression)) {
             *error = L"--compression " + value + L": use none, lzw, deflate, packbits, g3 or g4";
             return 0;
         }
         return 1;
     }},
    {L"--quality", L"Q",
     L"JPEG outputs at quality Q, 1 to 100 (default: a JPEG\n"
     L"input's own, estimated from its tables; else 90)", nullptr, nullptr,
     [](const std::wstring& value, HostOptions* options, std::wstring* error) {
         if (!ParseNumber(value, 1, 100, &options->quality)) {
             *error = L"--quality " + value + L": use a whole number from 1 to 100";
             return 0;
         }
         return 1;
     }},
    {L"--verbose", nullptr, L"tell what was chosen for each output (a JPEG's quality)", nullptr,
     &HostOptions::verbose, nullptr},
    {L"--help", nullptr, L"this text", nullptr, &HostOptions::help, nullptr},
    // For tests only, so not in the usage text (see output_stream.h).
    {L"--test-fault", L"FAULT", nullptr, nullptr, nullptr,
     [](const std::wstring& value, HostOptions* options, std::wstring* error) {
         if (!ParseOutputFault(value, &options->fault)) {
             *error = L"--test-fault " + value + L": use read-only-folder or disk-full:BYTES, or stop:BYTES";
             return 0;
         }
         return 1;
     }},
    // For tests only too: the batch's budget of pixels in flight (see image_pipeline.h).
    {L"--test-budget", L"BYTES", nullptr, nullptr, nullptr,
     [](const std::wstring& value, HostOptions* options, std::wstring* error) {
         // The check is not told which option it serves, so the name is passed along for the
         // message.
         return ParseBytes(L"--test-budget", value, &options->testBudget, error);
     }},
    // And the size above which an image is streamed (see stream_limits.h).
    {L"--test-stream", L"BYTES", nullptr, nullptr, nullptr,
     [](const std::wstring& value, HostOptions* options, std::wstring* error) {
         return ParseBytes(L"--test-stream", value, &options->testStream, error);
     }},
};

// Names must match exactly, with no abbreviations and no change of case. Null means an unknown
// name, which the caller has to test before using the entry.
const OptionEntry* FindOption(const std::wstring& name)
{
    for (const OptionEntry& entry : optionTable)
        if (name == entry.name)
            return &entry;
    return nullptr;
}

// The raw string begins right after the bracket, so the text has no empty first line. Its final
// line break lets the first option start on a line of its own.
const wchar_t usageHead[] = LR"(Usage: monohost [options] INPUT OUTPUT [INPUT OUTPUT ...]
       monohost [options] INPUT-FOLDER OUTPUT-FOLDER
       monohost [options] --option | --title | --version | --help

Runs a filter module on image files the way an image editor does: the module's
dialog asks for the settings, then every row goes through the filter. Images
are read and written with the Windows Imaging Component: .bmp, .png, .jpg,
.jpeg, .tif, .tiff, .gif. OUTPUT's extension names its format. An alpha channel
is kept as it is.

Options:
)";

// Begins with a line break, which makes an empty line between the last option's help and this
// part.
const wchar_t usageTail[] = LR"(
Batch: with several INPUT OUTPUT pairs, or two folders (every image file of
the input folder, written under the same name into the output folder, which is
created when missing), the dialog is answered once, for the first image; the
module saves those settings, and for every further image monohost answers the
dialog with OK itself, so the same settings apply to all. Cancel stops the
batch. Worker threads read the next images and write the last ones while the
module filters one image at a time, in order; the lines of each image appear,
in order, once it is written. Ctrl+C stops the batch: nothing partial is left.

Exit status: 0 done, 1 a failure (one line on stderr names the file and the
cause), 2 cancelled in the dialog or stopped by Ctrl+C. An output file is
written to a temporary file beside it and renamed into place when complete, so
a failure or a Cancel never leaves a partial file nor damages an existing one.
)";

// Each option's name and argument in a column of this width, after two spaces;
// its help beside them, and the help's further lines under its first.
const size_t optionColumn = 21;

// Joins the head, a block for each option that has help, and the tail. Entries without help are
// skipped here but are still found when parsing.
std::wstring BuildUsageText()
{
    std::wstring text = usageHead;
    for (const OptionEntry& entry : optionTable) {
        if (entry.help == nullptr)
            continue;
        std::wstring left = entry.name;
        if (entry.argument != nullptr)
            left += std::wstring(L" ") + entry.argument;
        // "--jobs N" has 8 characters and is padded to 21. A name too long for the column still
        // gets one space after it, so it never runs into its help.
        left.resize(std::max(optionColumn, left.size() + 1), L' ');
        text += L"  " + left;
        const std::wstring help = entry.help;
        for (size_t start = 0;;) {
            const size_t end = help.find(L'\n', start);
            // On the last piece end is npos, and npos minus start is still longer than what is
            // left, so substr takes the rest.
            text += help.substr(start, end - start) + L'\n';
            if (end == std::wstring::npos)
                break;
            // 2 and 21 make 23 spaces, the place where the first help line began.
            text += std::wstring(2 + optionColumn, L' ');
            start = end + 1;
        }
    }
    return text + usageTail;
}

}  // namespace

// Starts from fresh defaults, so nothing set earlier in *options survives. After a return of 0 it
// may be partly filled and only the message counts. When an option that takes a value is repeated,
// the later value replaces the earlier one.
int ParseOptions(int argc, wchar_t** argv, HostOptions* options, std::wstring* error)
{
    *options = HostOptions{};
    int onlyPaths = 0;
    for (int i = 1; i < argc; ++i) {
        std::wstring word = argv[i];
        // A word with a single dash, such as "-x", is a path. After a bare "--" all further words
        // are paths, which is how a file whose name begins with two dashes can be given.
        if (onlyPaths || word.size() < 2 || word.compare(0, 2, L"--") != 0) {
            options->paths.push_back(word);
            continue;
        }
        if (word == L"--") {
            onlyPaths = 1;
            continue;
        }
        std::wstring value;
        // The split is at the first equals sign, so "--module=a=b" has the value "a=b". Whether
        // there was one is kept apart from the value, since "--hue=" gives an empty value, which
        // is not the same as giving none.
        const size_t equals = word.find(L'=');
        int hasValue = 0;
        if (equals != std::wstring::npos) {
            value = word.substr(equals + 1);
            word.resize(equals);
            hasValue = 1;
        }
        const OptionEntry* entry = FindOption(word);
        // The entry may still be null here; an unknown name is treated as taking no value, so it
        // does not swallow the next word.
        const int needsValue = entry != nullptr && entry->argument != nullptr;
        if (needsValue && !hasValue) {
            if (i + 1 >= argc) {
                *error = word + L" needs a value";
                return 0;
            }
            // The next word is taken whatever it looks like: in "--hue --accept" the value is
            // "--accept", which the check for the hue then refuses. Moving i on keeps the word
            // from being read again as an option or a path.
            value = argv[++i];
        } else if (!needsValue && hasValue) {
            *error = word + L" takes no value";
            return 0;
        }
        if (entry == nullptr) {
            *error = L"unknown option " + word + L" (see monohost --help)";
            return 0;
        }
        // The entry holds pointers to members, so the same lines serve each plain text or flag
        // option, and a new one needs just a row in the table.
        if (entry->text != nullptr)
            options->*entry->text = value;
        else if (entry->flag != nullptr)
            options->*entry->flag = 1;
        else if (!entry->check(value, options, error))
            return 0;
    }
    // Done after the loop because the options and paths may come in either order. --help is left
    // out on purpose of this test: Run answers it before it looks at the paths.
    if ((options->optionOnly || options->titleOnly || options->version) && !options->paths.empty()) {
        *error = L"--option, --title and --version take no image files";
        return 0;
    }
    return 1;
}

const wchar_t* UsageText()
{
    // Built at the first call and kept until the program ends, so the returned pointer stays valid
    // and the caller must not free it.
    static const std::wstring text = BuildUsageText();
    return text.c_str();
}
