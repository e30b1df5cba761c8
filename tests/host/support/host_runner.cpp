/*
 * Starts the child with its stdout and stderr on two pipes, polls until it ends or runs out of
 * time, and packs the result into a HostRun. A reader thread empties each pipe meanwhile, since a
 * child that fills an unread pipe would block and never exit. The same polling loop looks for the
 * dialog to answer. Line ends are normalised only after both readers are joined, so the text
 * helpers at the end can split on '\n' alone.
 */
#include "tests/host/support/host_runner.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

#include "tests/host/support/output_validators.h"

namespace {

const DWORD runLimitMs = 120000;

}  // namespace

std::string Quote(const std::string& word)
{
    // An empty word must be quoted too, or it would vanish from the command line.
    if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos)
        return word;
    std::string quoted = "\"";
    int backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Two backslashes before a quote become five: each doubled, and one more to escape the
        // quote.
        quoted.append(size_t(c == '"' ? backslashes * 2 + 1 : backslashes), '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(size_t(backslashes * 2), '\\');
    return quoted + "\"";
}

namespace {

void Drain(HANDLE pipe, std::string* text)
{
    char buffer[4096];
    DWORD read = 0;
    // ReadFile fails once the last write handle of the pipe is closed, which ends the loop and the
    // thread.
    while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0)
        text->append(buffer, read);
}

struct DialogSearch {
    DWORD processId;
    HWND found;
};

// The process id is compared so that a dialog of the same title in another process is left alone;
// "#32770" is the window class of Windows' dialogs. Returning FALSE stops the enumeration at the
// first match.
BOOL CALLBACK FindChildDialog(HWND window, LPARAM lParam)
{
    auto* search = reinterpret_cast<DialogSearch*>(lParam);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    char title[32], className[16];
    if (processId == search->processId && GetWindowTextA(window, title, sizeof title) &&
        strcmp(title, "Monotone") == 0 && GetClassNameA(window, className, sizeof className) &&
        strcmp(className, "#32770") == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

std::string BinFolder()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path);
    // The +1 keeps the trailing separator; callers append a file name directly.
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

HostRun RunHost(const std::vector<std::string>& args, int personAnswer)
{
    HostRun run = {-1, "", "", 0};
    const OutputFiles before = OutputsBefore(args);
    std::string commandLine = Quote(BinFolder() + "monohost.exe");
    for (const std::string& word : args)
        commandLine += " " + Quote(word);

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE outRead, outWrite, errRead, errWrite;
    CreatePipe(&outRead, &outWrite, &inherit, 0);
    CreatePipe(&errRead, &errWrite, &inherit, 0);
    // The child should inherit just the write ends, so the read ends lose the inherit flag they
    // were created with.
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    // The parent's copies of the write ends must go, or the readers would never see the end of the
    // pipes and the joins below would hang.
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (!started) {
        run.err = "monohost.exe could not be started: error " + std::to_string(GetLastError());
        CloseHandle(outRead);
        CloseHandle(errRead);
        return run;
    }
    std::thread outReader(Drain, outRead, &run.out);
    std::thread errReader(Drain, errRead, &run.err);

    const DWORD start = GetTickCount();
    int stopped = 0;
    for (;;) {
        // The 20 ms wait also sets how often the dialog is looked for.
        if (WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0)
            break;
        // Unsigned subtraction gives the right span even when the tick count wraps to 0 during the
        // run.
        if (GetTickCount() - start > runLimitMs) {
            TerminateProcess(process.hProcess, 255);
            stopped = 1;
            // TerminateProcess only requests the end, so the process is waited for again.
            WaitForSingleObject(process.hProcess, INFINITE);
            run.err += "\n[stopped after " + std::to_string(runLimitMs / 1000) + " s]";
            break;
        }
        if (personAnswer != 0 && run.dialogsAnswered == 0) {
            DialogSearch search = {process.dwProcessId, nullptr};
            EnumWindows(FindChildDialog, reinterpret_cast<LPARAM>(&search));
            if (search.found != nullptr) {
                PostMessageA(search.found, WM_COMMAND, MAKEWPARAM(personAnswer, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(search.found, personAnswer)));
                ++run.dialogsAnswered;
            }
        }
    }
    DWORD exitCode = 0;
    // A stopped run keeps the -1 set at the top instead of the 255 given to TerminateProcess.
    if (!stopped && GetExitCodeProcess(process.hProcess, &exitCode))
        run.exitCode = int(exitCode);
    outReader.join();
    errReader.join();
    CloseHandle(outRead);
    CloseHandle(errRead);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    // The program's stdout and stderr are in text mode, with Windows' line ends.
    for (std::string* text : {&run.out, &run.err})
        for (size_t at; (at = text->find("\r\n")) != std::string::npos;)
            text->erase(at, 1);
    // Every image file the run wrote passes its format's validator.
    for (const std::string& complaint : ValidateOutputs(before))
        ADD_FAILURE() << complaint << "\n  (written by monohost " << Join(args) << ")";
    return run;
}

int CountLines(const std::string& text)
{
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

std::string Join(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& word : words)
        line += (line.empty() ? "" : " ") + word;
    return line;
}

// The search resumes after the inserted text, so making "a" into "aa" ends. `from` must not be
// empty, since an empty string is found at every position.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}
