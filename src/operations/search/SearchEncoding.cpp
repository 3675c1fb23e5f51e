/*
 * Turns encoding names into encodings and back; All sets the order, and Parse compares against
 * Name, so the two cannot disagree.
 */
#include "operations/search/SearchEncoding.h"

namespace korvex {

const char* SearchEncodings::Name(SearchEncoding encoding) {
    switch (encoding) {
    case SearchEncoding::Cp1252:
        return "cp1252";
    case SearchEncoding::Utf8:
        return "utf-8";
    case SearchEncoding::Utf16Le:
        return "utf-16le";
    case SearchEncoding::Utf16Be:
        return "utf-16be";
    }
    return "?";
}

std::vector<SearchEncoding> SearchEncodings::All() {
    return {SearchEncoding::Cp1252, SearchEncoding::Utf8, SearchEncoding::Utf16Le,
            SearchEncoding::Utf16Be};
}

// The comparison is exact, case included. A known name replaces what encodings held; an unknown
// one leaves it as it was.
bool SearchEncodings::Parse(std::string_view name, std::vector<SearchEncoding>& encodings) {
    if (name == "all") {
        encodings = All();
        return true;
    }
    for (const SearchEncoding encoding : All()) {
        if (name == Name(encoding)) {
            encodings = {encoding};
            return true;
        }
    }
    return false;
}

} // namespace korvex
