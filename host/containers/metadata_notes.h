#pragma once
// What reading a file's metadata has to tell, grouped so that any input
// gives a handful of lines, in time linear in the notes: a note that comes
// again is counted, not repeated; and of a group of notes about things of
// one kind, each named (the chunks of other types, the damaged segments...),
// the first few have lines of their own and the rest are counted in one.
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

class MetadataNotes {
public:
    // A note. When the same note comes again, its line is `many` after the
    // count ("3 PNG chunks tIME are not kept"); without `many`, the note
    // stands once however often it comes.
    void Add(const std::string& note, const std::string& many = "");
    // A note of `group`, whose line after a count tells of the notes past
    // the first few, when there are more than one of them ("12 more PNG
    // chunks of other types are not kept").
    void AddToGroup(const std::string& group, const std::string& note, const std::string& many = "");
    // One a note or group, in the order they first came.
    std::vector<std::string> Lines() const;

private:
    struct Line {
        std::string note, many;
        size_t count;
    };
    struct Group {
        size_t notes;     // those with lines of their own
        size_t restLine;  // the line of the rest, or npos
    };
    size_t Count(const std::string& note, const std::string& many);

    std::vector<Line> lines;
    std::unordered_map<std::string, size_t> lineOf;
    std::unordered_map<std::string, Group> groups;
};

// 250000 as "250,000".
std::string CountText(size_t count);
