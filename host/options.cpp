/*
 * Turns the command line into a HostOptions and holds the help text. ParseOptions walks the words
 * once, from left to right: it sorts out paths, splits or fetches an option's value, then checks
 * and stores it, with ParseNumber guarding the small whole numbers. The first bad word ends the
 * walk with a message in the caller's error string. Rules that span several options are checked
 * where the second one turns up, or after the loop.
 */
#include "host/options.h"

#include <climits>
#include <cwchar>
#include <cwctype>

#include "host/settings_file.h"

namespace {

// Stores the number and returns 1 only when the whole text is a decimal number from low to high;
// otherwise the value is left as it was.
int ParseNumber(const std::wstring& text, int low, int high, int* value)
{
    // Without this test an empty text, as in --hue=, would pass as 0, because wcstol then stops at
    // once on the terminator.
    if (text.empty())
        return 0;
    wchar_t* end = nullptr;
    const long number = wcstol(text.c_str(), &end, 10);
    // Text such as 12x stops at the x and is refused. A number too large for a long comes back as
    // LONG_MAX, which the upper limit catches.
    if (*end != L'\0' || number < low || number > high)
        return 0;
    *value = int(number);
    return 1;
}

}  // namespace

// Starts from a fresh HostOptions, so nothing survives from an earlier call. After a return of 0
// the options may be half filled, and only the error text is meant for use.
int ParseOptions(int argc, wchar_t** argv, HostOptions* options, std::wstring* error)
{
    *options = HostOptions{};
    // Set by a lone --, after which each word is a path, even one that begins with two dashes.
    int onlyPaths = 0;
    for (int i = 1; i < argc; ++i) {
        std::wstring word = argv[i];
        // Only two leading dashes make an option; a single dash, or a word like -x, is taken as a
        // path.
        if (onlyPaths || word.size() < 2 || word.compare(0, 2, L"--") != 0) {
            options->paths.push_back(word);
            continue;
        }
        if (word == L"--") {
            onlyPaths = 1;
            continue;
        }
        std::wstring value;
        const size_t equals = word.find(L'=');
        int hasValue = 0;
        // The split is at the first equals sign, so --module=a=b gives the value a=b, and an
        // option's value may hold further signs.
        if (equals != std::wstring::npos) {
            value = word.substr(equals + 1);
            word.resize(equals);
            hasValue = 1;
        }
        // An option that takes a value must be listed here as well as in the chain below; left
        // out, it would be refused when written with = and get an empty value otherwise.
        const int needsValue = word == L"--module" || word == L"--settings-dir" || word == L"--mode" ||
                               word == L"--hue" || word == L"--saturation" || word == L"--format" ||
                               word == L"--test-fault" || word == L"--jobs" || word == L"--test-budget";
        if (needsValue && !hasValue) {
            if (i + 1 >= argc) {
                *error = word + L" needs a value";
                return 0;
            }
            // The next word is taken whatever it looks like, even with leading dashes, and the
            // loop then skips it.
            value = argv[++i];
        } else if (!needsValue && hasValue) {
            *error = word + L" takes no value";
            return 0;
        }
        if (word == L"--module") {
            options->modulePath = value;
        } else if (word == L"--settings-dir") {
            options->settingsDir = value;
        } else if (word == L"--mode") {
            if (!ModeFromName(value, &options->mode)) {
                *error = L"--mode " + value +
                         L": use 0 to 4 or weighted, rgb-balanced, brightness, hue, hue-saturation";
                return 0;
            }
            options->hasMode = 1;
        } else if (word == L"--hue") {
            if (!ParseNumber(value, 0, 359, &options->hue)) {
                *error = L"--hue " + value + L": use a whole number of degrees from 0 to 359";
                return 0;
            }
            // The flag marks the option as given, since 0 is a valid hue and could not do so.
            // WriteSettingsOptions changes only the fields whose flag is set.
            options->hasHue = 1;
        } else if (word == L"--saturation") {
            if (!ParseNumber(value, 0, 100, &options->saturation)) {
                *error = L"--saturation " + value + L": use a whole number from 0 to 100";
                return 0;
            }
            options->hasSaturation = 1;
        } else if (word == L"--format") {
            // The stored extension begins with a dot whether or not one was typed: png and .png
            // both become .png. An empty value stays empty.
            options->format = (value.empty() || value[0] == L'.' ? L"" : L".") + value;
        } else if (word == L"--test-fault") {
            if (!ParseOutputFault(value, &options->fault)) {
                *error = L"--test-fault " + value + L": use read-only-folder or disk-full:BYTES, or stop:BYTES";
                return 0;
            }
        } else if (word == L"--jobs") {
            if (!ParseNumber(value, 1, maxJobs, &options->jobs)) {
                *error = L"--jobs " + value + L": use a whole number of threads from 1 to " +
                         std::to_wstring(maxJobs);
                return 0;
            }
        } else if (word == L"--test-budget") {
            wchar_t* end = nullptr;
            // wcstoll would accept leading blanks and a sign, so the first character must be a
            // digit. Otherwise the budget becomes 0, which the next test refuses.
            options->testBudget = value.empty() || !iswdigit(value[0]) ? 0 : wcstoll(value.c_str(), &end, 10);
            // The order matters: when wcstoll was not called, end is still null, and the test for
            // 0 ends the condition before end is read. LLONG_MAX is what an overflowing number
            // yields, so it is refused too.
            if (options->testBudget <= 0 || *end != L'\0' || options->testBudget == LLONG_MAX) {
                *error = L"--test-budget " + value + L": use a number of bytes above 0";
                return 0;
            }
        } else if (word == L"--accept" || word == L"--cancel") {
            const DialogAnswer answer = word == L"--accept" ? AnswerOk : AnswerCancel;
            // Repeating the same answer is fine; only a different one, after the first has
            // replaced AskPerson, is an error.
            if (options->answer != AskPerson && options->answer != answer) {
                *error = L"--accept and --cancel exclude each other";
                return 0;
            }
            options->answer = answer;
        } else if (word == L"--option") {
            options->optionOnly = 1;
        } else if (word == L"--title") {
            options->titleOnly = 1;
        } else if (word == L"--help") {
            options->help = 1;
        } else {
            *error = L"unknown option " + word + L" (see monohost --help)";
            return 0;
        }
    }
    // Checked after the loop, because the paths may come before or after the option.
    if ((options->optionOnly || options->titleOnly) && !options->paths.empty()) {
        *error = L"--option and --title take no image files";
        return 0;
    }
    return 1;
}

// The text is a raw literal, printed with its line breaks and indentation as they stand. Its
// ranges and mode names are typed by hand, so a changed limit in ParseOptions needs the same
// change here.
const wchar_t* UsageText()
{
    return LR"(Usage: monohost [options] INPUT OUTPUT [INPUT OUTPUT ...]
       monohost [options] INPUT-FOLDER OUTPUT-FOLDER
       monohost [options] --option | --title | --help

Runs a filter module on image files the way an image editor does: the module's
dialog asks for the settings, then every row goes through the filter. Images
are read and written with the Windows Imaging Component: .bmp, .png, .jpg,
.jpeg, .tif, .tiff, .gif. OUTPUT's extension names its format. An alpha channel
is kept as it is.

Options:
  --module PATH        the filter module (default: ZQ_MONO.dll beside monohost)
  --settings-dir DIR   the folder of the settings file zq_mono.dat
                       (default: ZQ_MONO in the user's application data)
  --mode M             write the settings before the call: M is 0 to 4 or
                       weighted, rgb-balanced, brightness, hue, hue-saturation
  --hue H              hue in degrees, 0 to 359
  --saturation S       saturation, 0 to 100
                       (given alone, these change only the settings file)
  --accept             answer the module's dialog with OK, without a person
  --cancel             answer it with Cancel: nothing is written
  --option             only show the module's settings dialog (FilterOption)
  --title              print the module's title
  --format EXT         folder to folder: write every output as EXT (e.g. png)
  --jobs N             a batch reads and writes N images side by side, 1 to 64
                       (default: one a logical processor); 1 does one at a time
  --help               this text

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
}
