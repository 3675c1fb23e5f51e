#pragma once

#include <cstdint>
#include <string_view>

namespace korvex {

// Where a directory load puts its rows as it reads them: one per block, in
// block order. name is the cut name's bytes. The block tables hold block
// blockNumber, its records and its size before this call, so a list may draw
// its row from them.
class BlockRows {
public:
    virtual ~BlockRows() = default;
    virtual void AddFileItem(int32_t blockNumber, std::string_view name, int32_t size) = 0;
};

// Keeps no rows.
class NoRows : public BlockRows {
public:
    void AddFileItem(int32_t, std::string_view, int32_t) override {}
};

} // namespace korvex
