#pragma once
// Runs monohost.exe as a child process and collects what it did: exit code,
// stdout, stderr. Optionally plays the person at the module's dialog. Every
// image file the run wrote is checked by its format's validator
// (output_validators.h): each complaint fails the test that ran it.
#include <string>
#include <vector>

struct HostRun {
    int exitCode;  // -1 when it had to be stopped
    std::string out;
    std::string err;
    int dialogsAnswered;  // by the person, see below
};

// The folder of the test program and of monohost.exe, ending with '\'.
std::string BinFolder();
// `personAnswer` 0: nobody at the screen; IDOK/IDCANCEL: the first dialog
// titled "Monotone" of the child is answered so, as a person would.
HostRun RunHost(const std::vector<std::string>& args, int personAnswer = 0);
int CountLines(const std::string& text);
// The lines of `text`, each ended by a newline (a last piece without one is left out).
std::vector<std::string> Lines(const std::string& text);
// A word of a command line, quoted (when it must be) so that a program's C
// runtime reads it back as it is.
std::string Quote(const std::string& word);
std::string Join(const std::vector<std::string>& words);
// `text` with every `from` in it made `to` (a run's lines with another folder).
std::string Replaced(std::string text, const std::string& from, const std::string& to);
