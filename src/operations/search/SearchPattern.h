#pragma once

#include "operations/search/FixedFinder.h"
#include "operations/search/RegexFinder.h"
#include "operations/search/SearchEncoding.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// What a search looks for: the pattern the user gave, in every form its
// encodings give it. A form is a fixed byte string, or a regular expression
// (-E, and a fixed string of any case: each letter one of its two forms).
// Forms of identical bytes are one form whose label names every encoding
// ("cp1252,utf-8" for an ASCII text).
class SearchPattern {
public:
    enum class Kind {
        Fixed, // a text, the default
        Regex, // a PCRE2 regular expression (Windows-1252 and UTF-8 only)
        Hex,   // hex digits of bytes, spaces between them allowed
    };
    struct Options {
        Kind kind = Kind::Fixed;
        bool ignoreCase = false;
        // The encodings to try; explicit says the user chose them, so that
        // a pattern one of them cannot hold is an error rather than left
        // out.
        std::vector<SearchEncoding> encodings = SearchEncodings::All();
        bool explicitEncoding = false;
    };

    struct Form {
        std::string label; // "cp1252", "utf-16le", "cp1252,utf-8", "bytes"
        std::unique_ptr<FixedFinder> fixed;
        std::unique_ptr<RegexFinder> regex;
        // The length of every match; 0 when matches of a regular expression
        // may have any length.
        int64_t length = 0;
    };

    // Fails with a description for the user: an empty pattern, a hex digit
    // missing, a regular expression that does not compile, text that is not
    // UTF-8 or that no chosen encoding can hold.
    static bool Make(std::string_view pattern, const Options& options, SearchPattern& result,
                     std::string& error);

    const std::vector<Form>& Forms() const { return forms_; }
    // The longest match any form can give; 0 when some form is unbounded.
    int64_t MaxLength() const;
    // Whether stretches of one block may be searched apart and their
    // matches put together: every form is a fixed string that cannot
    // overlap itself, so each occurrence is a match whatever came before.
    bool Splittable() const;

    // The bytes of "de ad be ef" (or "deadbeef"); false when a digit is
    // not a hex digit or one is missing.
    static bool ParseHex(std::string_view text, std::string& bytes);

private:
    std::vector<Form> forms_;
};

} // namespace korvex
