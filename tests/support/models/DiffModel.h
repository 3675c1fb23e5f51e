#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace korvex::test {

// What a comparison of two archives must tell, worked out straight from
// their bytes in memory: the blocks each directory lists (DirectoryModel),
// the k-th block of a name paired with the k-th of that name by counting
// through both lists, and the bytes of each pair compared one by one. No
// hash, no file, no map.
struct DiffModel {
    std::vector<int32_t> added;                       // NEW's block numbers
    std::vector<int32_t> removed;                     // OLD's block numbers
    std::vector<std::pair<int32_t, int32_t>> changed; // (OLD, NEW)
    std::vector<std::pair<int32_t, int32_t>> moved;   // same bytes, other number
    int64_t same = 0;                                 // moved ones included

    static DiffModel Of(std::string_view oldArchive, std::string_view newArchive);
};

} // namespace korvex::test
