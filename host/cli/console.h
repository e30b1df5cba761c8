#pragma once
// The program's messages: errors and warnings, one line each on stderr, and
// the report of its work on stdout. File names may hold any character, so the
// text is wide until it reaches the stream.
#include <string>
#include <vector>

void ReportError(const std::wstring& file, const std::wstring& cause);
void ReportWarning(const std::wstring& file, const std::wstring& cause);
void PrintOut(const std::wstring& text);  // as it is, no newline added

// The lines of one image: written at once, or held (stream and text, in the
// order written) until the image is done. A batch with images side by side
// shows each image's lines only then, in input order.
class ImageLines {
public:
    explicit ImageLines(int holding = 0) : holding(holding) {}

    void Error(const std::wstring& file, const std::wstring& cause);
    void Warning(const std::wstring& file, const std::wstring& cause);
    void Out(const std::wstring& text);
    // Writes what was held, and from then on writes at once.
    void WriteHeld();

private:
    struct Line {
        int toError;  // 1: stderr, 0: stdout
        std::wstring text;
    };
    void Write(int toError, const std::wstring& text);

    int holding;
    std::vector<Line> held;
};
