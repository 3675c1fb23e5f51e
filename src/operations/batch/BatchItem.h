#pragma once

#include <cstdint>
#include <string>

namespace korvex {

// One block of a batch extraction and the file it goes to.
struct BatchItem {
    int32_t BlockNumber = 0;
    std::string CutName;  // the name's bytes, as the directory holds them
    std::string FileName; // safe and unique within the batch, UTF-8
    int32_t Size = 0;     // the block's data size (zero or below: an empty file)
};

} // namespace korvex
