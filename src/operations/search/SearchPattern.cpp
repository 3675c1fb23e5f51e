/*
 * Turns a typed pattern into the list of forms to search for, each with a FixedFinder or a
 * RegexFinder. Make builds the list: hex gives one form of raw bytes, a regular expression one
 * form per encoding that can take it, and plain text one form per distinct byte string. Plain text
 * with ignoreCase becomes a byte expression that spells out both cases of each letter. MaxLength
 * and Splittable then sum up the finished list for a search that reads a block in pieces or
 * stretches.
 */
#include "operations/search/SearchPattern.h"

#include "operations/search/TextForms.h"

#include <algorithm>

namespace korvex {

namespace {

// Every byte is written as \xhh, so none is read as a regular expression sign: "." becomes \x2e.
std::string EscapedBytes(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text += "\\x";
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 15]);
    }
    return text;
}

// A regular expression over bytes matching the characters in encoding with
// either case of each letter: "(?:\xc3\xa9|\xc3\x89)" for é in UTF-8.
bool AnyCaseExpression(const std::u32string& characters, SearchEncoding encoding,
                       std::string& expression) {
    expression.clear();
    for (const char32_t c : characters) {
        std::string bytes;
        if (!TextForms::Encode(std::u32string_view(&c, 1), encoding, bytes)) {
            return false;
        }
        const char32_t other = TextForms::OtherCase(c);
        std::string otherBytes;
        if (other != 0 && TextForms::Encode(std::u32string_view(&other, 1), encoding, otherBytes)) {
            // The group keeps the '|' to this one character; without it the choice would split the
            // whole expression. Where the other case does not exist or does not fit the encoding,
            // the character matches only itself.
            expression += "(?:" + EscapedBytes(bytes) + "|" + EscapedBytes(otherBytes) + ")";
        } else {
            expression += EscapedBytes(bytes);
        }
    }
    return true;
}

std::string CannotHold(SearchEncoding encoding) {
    return std::string("The pattern has characters that ") +
           (encoding == SearchEncoding::Cp1252 ? "Windows-1252" : SearchEncodings::Name(encoding)) +
           " cannot hold.";
}

} // namespace

bool SearchPattern::ParseHex(std::string_view text, std::string& bytes) {
    bytes.clear();
    // The first digit of a pair waits here, -1 when none does. "de" stores 13, then pushes 13 * 16
    // + 14 = 222.
    int high = -1;
    for (const char c : text) {
        if (c == ' ' || c == '\t') {
            if (high >= 0) {
                return false; // "d ead": half a byte
            }
            continue;
        }
        int value = -1;
        if (c >= '0' && c <= '9') {
            value = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            value = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            value = c - 'A' + 10;
        } else {
            return false;
        }
        if (high < 0) {
            high = value;
        } else {
            bytes.push_back(static_cast<char>(high * 16 + value));
            high = -1;
        }
    }
    // A digit still waiting means an odd count, as in "abc".
    return high < 0;
}

bool SearchPattern::Make(std::string_view pattern, const Options& options, SearchPattern& result,
                         std::string& error) {
    // Forms are added as the encodings are worked through, so after a false return result may hold
    // some of them and must not be searched.
    result.forms_.clear();
    if (pattern.empty()) {
        error = "The pattern is empty.";
        return false;
    }
    if (options.kind == Kind::Hex) {
        std::string bytes;
        // ParseHex accepts blanks alone and gives no bytes, hence the second test.
        if (!ParseHex(pattern, bytes) || bytes.empty()) {
            error = "\"" + std::string(pattern) +
                    "\" is not a string of hex bytes (two digits each, such as \"de ad be ef\").";
            return false;
        }
        Form form;
        form.label = "bytes";
        form.length = static_cast<int64_t>(bytes.size());
        form.fixed = std::make_unique<FixedFinder>(std::move(bytes));
        result.forms_.push_back(std::move(form));
        return true;
    }
    std::u32string characters;
    if (!TextForms::Decode(pattern, characters)) {
        error = "The pattern is not UTF-8 text.";
        return false;
    }
    if (options.kind == Kind::Regex) {
        for (const SearchEncoding encoding : options.encodings) {
            if (encoding != SearchEncoding::Cp1252 && encoding != SearchEncoding::Utf8) {
                // explicitEncoding decides here and below what an unusable encoding does: fail the
                // whole call, or be left out while the others go on.
                if (options.explicitEncoding) {
                    error = std::string("A regular expression searches cp1252 and utf-8 text "
                                        "only, not ") +
                            SearchEncodings::Name(encoding) + "; use -F or -x for it.";
                    return false;
                }
                continue;
            }
            // UTF-8 takes the pattern as typed; cp1252 needs it encoded again, so that é is the
            // one byte e9 and not c3 a9.
            std::string expression(pattern);
            if (encoding == SearchEncoding::Cp1252 &&
                !TextForms::Encode(characters, encoding, expression)) {
                if (options.explicitEncoding) {
                    error = CannotHold(encoding);
                    return false;
                }
                continue;
            }
            Form form;
            form.label = SearchEncodings::Name(encoding);
            form.regex =
                RegexFinder::Compile(expression,
                                     encoding == SearchEncoding::Utf8 ? RegexFinder::Mode::Utf8
                                                                      : RegexFinder::Mode::Bytes,
                                     options.ignoreCase, error);
            if (!form.regex) {
                return false;
            }
            result.forms_.push_back(std::move(form));
        }
    } else {
        std::vector<std::pair<std::string, std::string>> forms; // bytes, label
        for (const SearchEncoding encoding : options.encodings) {
            std::string bytes;
            if (!TextForms::Encode(characters, encoding, bytes)) {
                if (options.explicitEncoding) {
                    error = CannotHold(encoding);
                    return false;
                }
                continue;
            }
            // Encodings that give the same bytes share one form: with both given, "abc" is
            // searched once under the label "cp1252,utf-8".
            const auto same = std::find_if(forms.begin(), forms.end(),
                                           [&](const auto& form) { return form.first == bytes; });
            if (same != forms.end()) {
                same->second += std::string(",") + SearchEncodings::Name(encoding);
                continue;
            }
            forms.emplace_back(bytes, SearchEncodings::Name(encoding));
        }
        for (auto& [bytes, label] : forms) {
            Form form;
            form.label = label;
            form.length = static_cast<int64_t>(bytes.size());
            if (options.ignoreCase) {
                // The first encoding of the label makes the expression; the
                // others gave the same bytes.
                std::vector<SearchEncoding> named;
                // With no comma, find returns npos and substr keeps the whole label. The name came
                // from Name, so Parse succeeds and named.front() exists.
                SearchEncodings::Parse(label.substr(0, label.find(',')), named);
                std::string expression;
                AnyCaseExpression(characters, named.front(), expression);
                // caseless stays false because the expression has both cases already; Bytes mode
                // would fold each byte alone, letting the c3 of a UTF-8 é match e3.
                form.regex =
                    RegexFinder::Compile(expression, RegexFinder::Mode::Bytes, false, error);
                if (!form.regex) {
                    return false;
                }
            } else {
                form.fixed = std::make_unique<FixedFinder>(std::move(bytes));
            }
            result.forms_.push_back(std::move(form));
        }
    }
    if (result.forms_.empty()) {
        error = "No encoding can hold the pattern.";
        return false;
    }
    return true;
}

int64_t SearchPattern::MaxLength() const {
    int64_t longest = 0;
    for (const Form& form : forms_) {
        // A length of 0 stands for matches of unknown length, and one such form makes the whole
        // answer 0. Lengths 4 and 8 give 8.
        if (form.length == 0) {
            return 0;
        }
        longest = std::max(longest, form.length);
    }
    return longest;
}

bool SearchPattern::Splittable() const {
    // all_of is true for an empty list, hence the first test. A regex form rules splitting out,
    // and so does a needle such as "aa": in "aaa" a search from 0 finds 0, one from 1 finds 1.
    return !forms_.empty() && std::all_of(forms_.begin(), forms_.end(), [](const Form& form) {
        return form.fixed && !form.fixed->OverlapsItself();
    });
}

} // namespace korvex
