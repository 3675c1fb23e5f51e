#pragma once

#include <cstdint>
#include <string>

namespace korvex {

// A block whose extraction failed, with the description its extraction gave.
struct BatchFailure {
    int32_t BlockNumber = 0;
    std::string FileName;
    std::string Description;

    bool operator==(const BatchFailure&) const = default;
};

} // namespace korvex
