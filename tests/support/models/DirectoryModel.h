#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::test {

// What a directory load of an archive must list, worked out straight from the
// archive's bytes in memory: no file, no read-ahead windows. It follows the
// format's rules (records starting inside the file are padded with zeros, a
// record starting outside it ends the walk, every step and range is checked
// in 32 bits, an entry that does not move forward ends the walk unless it is
// the last), so a fault in the reader's windows or its checks shows as a
// difference between the rows listed and the rows here.
class DirectoryModel {
public:
    struct Block {
        int32_t number = 0;
        std::string name;
        int32_t start = 0; // S = O + n + 4
        int32_t end = 0;   // E
        int32_t size = 0;  // E - S
    };

    static DirectoryModel Of(std::string_view archive);

    // True when the load ends in the listing; false when it ends in an error.
    bool Listed() const { return listed_; }
    int32_t BlockCount() const { return blockCount_; }
    // The rows listed before the load ended, in block order.
    const std::vector<Block>& Blocks() const { return blocks_; }

private:
    bool listed_ = false;
    int32_t blockCount_ = 0;
    std::vector<Block> blocks_;
};

} // namespace korvex::test
