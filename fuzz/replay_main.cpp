// Runs a fuzz target once over every file of the folders (or the files) named
// on the command line, in name order, so that the committed corpus replays in
// the test command without libFuzzer. Fails when no file was read at all, so
// that a wrong path cannot pass for a clean run, or when a file is unreadable.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int ReplayFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        fprintf(stderr, "cannot read %s\n", path.string().c_str());
        return -1;
    }
    // Exactly as large as the file, so that a read past the input is caught.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::vector<uint8_t> input(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(input.empty() ? nullptr : input.data(), input.size());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s FOLDER|FILE...\n", argv[0]);
        return 2;
    }
    int replayed = 0;
    int unreadable = 0;
    for (int a = 1; a < argc; ++a) {
        const std::filesystem::path given(argv[a]);
        std::error_code error;
        if (!std::filesystem::is_directory(given, error)) {
            if (ReplayFile(given) < 0)
                ++unreadable;
            else
                ++replayed;
            continue;
        }
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(given, error))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto& path : files) {
            if (ReplayFile(path) < 0)
                ++unreadable;
            else
                ++replayed;
        }
    }
    printf("replayed %d inputs, %d unreadable\n", replayed, unreadable);
    return replayed > 0 && unreadable == 0 ? 0 : 1;
}
