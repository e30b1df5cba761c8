#pragma once
// Outputs of the host's tests read again, natively once the test is done, by
// Debian's own readers (Pillow, exiftool), apart from Wine's imaging
// component, which wrote them. Under read_back.sh (which names a folder in
// ZQ_READ_BACK_FOLDER) each file is copied there with the check it must
// pass, one line of read_back.py's; otherwise nothing is kept.
#include <string>
#include <vector>

// `check` is a check's name and its words, e.g. {"dpi", "204", "196"}.
void ReadBackNatively(const std::string& path, const std::vector<std::string>& check);
// Keeps a file that a check names (a reference picture) without a check of
// its own: the name to give the check, or "" when nothing is kept.
std::string KeepForReadBack(const std::string& path);
