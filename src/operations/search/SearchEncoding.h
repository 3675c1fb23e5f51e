#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// How a text pattern becomes the bytes searched for.
enum class SearchEncoding { Cp1252, Utf8, Utf16Le, Utf16Be };

// The encodings' names as the command line gives them.
class SearchEncodings {
public:
    // "cp1252", "utf-8", "utf-16le", "utf-16be".
    static const char* Name(SearchEncoding encoding);
    // One of the names, or "all" for every encoding in the order above;
    // false for anything else.
    static bool Parse(std::string_view name, std::vector<SearchEncoding>& encodings);
    static std::vector<SearchEncoding> All();
};

} // namespace korvex
