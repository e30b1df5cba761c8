#pragma once
// The program's messages: errors and warnings, one line each on stderr, and
// the report of its work on stdout. File names may hold any character, so the
// text is wide until it reaches the stream.
#include <string>
#include <vector>

void ReportError(const std::wstring& file, const std::wstring& cause);
void ReportWarning(const std::wstring& file, const std::wstring& cause);
void PrintOut(const std::wstring& text);  // as it is, no newline added

// A batch with images side by side shows each image's lines only when the
// image is done, in input order: the main thread holds its messages for an
// image (stream and text, in the order written) and writes them later.
struct HeldMessage {
    int toError;  // 1: stderr, 0: stdout
    std::wstring text;
};
typedef std::vector<HeldMessage> HeldMessages;
void HoldMessages(HeldMessages* held);  // null: write them straight away again
void WriteHeldMessages(const HeldMessages& held);
