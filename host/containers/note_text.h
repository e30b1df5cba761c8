#pragma once
// Words for the notes that name what was left out: a short list of tags.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// "tag 271", "tags 271, 272", or the first few and how many others, each
// tag once, in their order.
std::string TagList(const std::vector<uint32_t>& tags);
