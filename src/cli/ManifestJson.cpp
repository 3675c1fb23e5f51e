/*
 * Turns an ArchiveManifest into JSON text and back. Raw archive bytes travel as hex, so they
 * survive whatever they hold, and Read takes them back through FromHex. Reading goes through
 * KeyedParser, which builds the document while it remembers the current key, and then through
 * checks field by field. The helpers report a bad field by throwing, and Read catches that and
 * hands the caller false with a message.
 */
#include "cli/ManifestJson.h"

#include "format/Cp1252Utf8.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace korvex::cli {

namespace {

using nlohmann::json;
using ordered = nlohmann::ordered_json;

// The value of one hex digit, -1 for any other character. Upper case is accepted as well, although
// Hex writes lower case.
int Digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A number as the manifest spells it, cut to its first characters when it is
// long (a number of a hundred thousand digits is not repeated in full).
std::string Shown(const std::string& text) {
    constexpr std::size_t Limit = 24;
    if (text.size() <= Limit) {
        return text;
    }
    return text.substr(0, Limit) + "... (" + std::to_string(text.size()) + " characters)";
}

// The DOM parser with the last key seen, so that a number too large for any
// type (parsed as infinity) is refused naming its field, and without the
// whole number in the message.
class KeyedParser {
public:
    // With false the inner parser does not throw on a syntax error. It writes into result by
    // reference, so result must outlive it.
    explicit KeyedParser(json& result) : inner_(result, false) {}

    // sax_parse calls these methods by name for each piece of the text. They pass it on to the DOM
    // parser, and a result of false would stop the parse.
    bool null() { return inner_.null(); }
    bool boolean(bool value) { return inner_.boolean(value); }
    bool number_integer(json::number_integer_t value) { return inner_.number_integer(value); }
    bool number_unsigned(json::number_unsigned_t value) { return inner_.number_unsigned(value); }
    bool number_float(json::number_float_t value, const json::string_t& text) {
        return inner_.number_float(value, text);
    }
    bool string(json::string_t& value) { return inner_.string(value); }
    bool binary(json::binary_t& value) { return inner_.binary(value); }
    bool start_object(std::size_t length) { return inner_.start_object(length); }
    bool key(json::string_t& value) {
        key_ = value;
        return inner_.key(value);
    }
    bool end_object() { return inner_.end_object(); }
    bool start_array(std::size_t length) { return inner_.start_array(length); }
    bool end_array() { return inner_.end_array(); }
    bool parse_error(std::size_t, const std::string& token,
                     const nlohmann::detail::exception& failure) {
        // 406 is the library's number for a numeric overflow. The text {"size": 1e999} thus gives
        // "size" is 1e999, which is too large.
        if (failure.id == 406) {
            error_ = "\"" + key_ + "\" is " + Shown(token) + ", which is too large";
        } else {
            const std::string what = failure.what();
            error_ = what.size() > 200 ? what.substr(0, 200) + "..." : what;
        }
        return false;
    }

    const std::string& Error() const { return error_; }

private:
    nlohmann::detail::json_sax_dom_parser<json> inner_;
    std::string key_;
    std::string error_;
};

// The integer at key of object, in [lowest, highest]; anything else (a
// fraction, an exponent, a number out of range, no number) is refused naming
// the field, where (" of block 3") tells whose field it is.
int64_t Integer(const json& object, const char* key, int64_t lowest, int64_t highest,
                const std::string& where = std::string()) {
    // at throws when the key is absent or object is no object; Read turns that into its error.
    const json& value = object.at(key);
    const std::string field = std::string("\"") + key + "\"" + where;
    const std::string range =
        "a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest);
    // The parser holds 3.0 and 1e3 as floating point, so they are not integers here and fall
    // through to the last throw, although their value is whole.
    if (value.is_number_integer()) {
        // The parser stores integers without a minus sign as unsigned. They are compared as
        // unsigned, because 18446744073709551615 read as int64_t would become -1 and slip below
        // highest.
        const bool fits = value.is_number_unsigned()
                              ? value.get<uint64_t>() <= static_cast<uint64_t>(highest)
                              : value.get<int64_t>() >= lowest && value.get<int64_t>() <= highest;
        if (fits) {
            return value.get<int64_t>();
        }
    }
    if (!value.is_number()) {
        throw std::runtime_error(field + " is not a number but " + Shown(value.dump()));
    }
    throw std::runtime_error(field + " is " + Shown(value.dump()) + ", not " + range);
}

} // namespace

std::string ManifestJson::Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 15]);
    }
    return hex;
}

// The reverse of Hex: "1f" gives 1 * 16 + 15 = 31. An odd length is refused before bytes is
// touched, but a wrong digit leaves the bytes decoded so far, so the result counts only when true
// is returned. Empty text gives empty bytes.
bool ManifestJson::FromHex(const std::string& hex, std::string& bytes) {
    if (hex.size() % 2 != 0) {
        return false;
    }
    bytes.clear();
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = Digit(hex[i]);
        const int low = Digit(hex[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return true;
}

// The ordered type keeps the keys as they are listed here. "name" and "archive" are for people:
// Read does not look at them.
std::string ManifestJson::Write(const ArchiveManifest& manifest, const std::string& archiveName) {
    ordered blocks = ordered::array();
    for (const ArchiveManifest::Block& block : manifest.Blocks) {
        blocks.push_back({{"block", block.Number},
                          {"name", Cp1252ToUtf8(block.Name)},
                          {"file", block.File},
                          {"size", block.Size},
                          {"entry", Hex(block.Entry)},
                          {"header_offset", block.HeaderOffset},
                          {"header", Hex(block.Header)},
                          {"following", Hex(block.Following)}});
    }
    const ordered document = {{"format", Format},
                              {"version", ArchiveManifest::Version},
                              {"archive", archiveName},
                              {"archive_size", manifest.ArchiveSize},
                              {"header", Hex(manifest.HeaderBytes)},
                              {"after_directory", Hex(manifest.AfterDirectory)},
                              {"blocks", blocks}};
    // File and archive names may hold bytes that are not UTF-8. By default dump would throw on
    // them; replace puts the replacement character there instead.
    return document.dump(1, ' ', false, ordered::error_handler_t::replace) + "\n";
}

bool ManifestJson::Read(const std::string& text, ArchiveManifest& manifest, std::string& error) {
    // Starting from an empty manifest keeps blocks of an earlier read out. After a failure it may
    // hold the fields read so far, so callers may use it only when true is returned.
    manifest = ArchiveManifest{};
    constexpr int64_t Lowest32 = std::numeric_limits<int32_t>::min();
    constexpr int64_t Highest32 = std::numeric_limits<int32_t>::max();
    try {
        json document;
        KeyedParser parser(document);
        if (!json::sax_parse(text, &parser)) {
            error = parser.Error();
            return false;
        }
        // Checked first, so that some other JSON file with a "format" text is turned away as such
        // and not for a field it lacks.
        if (document.at("format").get<std::string>() != Format) {
            error = "it is not a korvex manifest";
            return false;
        }
        const json& version = document.at("version");
        // The type test comes first, since get would convert a fraction such as 1.5 to 1 without
        // complaint.
        if (!version.is_number_integer() || version.get<int64_t>() != ArchiveManifest::Version ||
            (version.is_number_unsigned() && version.get<uint64_t>() > Highest32)) {
            error = "its version " + Shown(version.dump()) + " is not " +
                    std::to_string(ArchiveManifest::Version);
            return false;
        }
        manifest.ArchiveSize =
            Integer(document, "archive_size", 0, std::numeric_limits<int64_t>::max());
        // Throwing leaves Read from inside the lambda, so the calls below need no test of their
        // own.
        const auto bytes = [&](const json& object, const char* key, std::string& out) {
            if (!FromHex(object.at(key).get<std::string>(), out)) {
                throw std::runtime_error(std::string("\"") + key + "\" is not hex");
            }
        };
        bytes(document, "header", manifest.HeaderBytes);
        bytes(document, "after_directory", manifest.AfterDirectory);
        int32_t expected = 1;
        for (const json& item : document.at("blocks")) {
            ArchiveManifest::Block block;
            const std::string where = " of block " + std::to_string(expected);
            block.Number = static_cast<int32_t>(Integer(item, "block", 1, Highest32, where));
            // The number is compared before expected is raised: with blocks 1 and 3, the second
            // pass compares 3 with 2 and refuses. Block n thus always lies at index n - 1, with no
            // gaps or duplicates.
            if (block.Number != expected++) {
                error = "its blocks are not numbered 1, 2, 3, ... in order";
                return false;
            }
            block.File = item.at("file").get<std::string>();
            // The size may be negative, as the whole 32-bit range is let through, while the header
            // offset below may not.
            block.Size = static_cast<int32_t>(Integer(item, "size", Lowest32, Highest32, where));
            block.HeaderOffset =
                static_cast<int32_t>(Integer(item, "header_offset", 0, Highest32, where));
            bytes(item, "entry", block.Entry);
            bytes(item, "header", block.Header);
            bytes(item, "following", block.Following);
            manifest.Blocks.push_back(std::move(block));
        }
    } catch (const std::exception& failure) {
        // Missing keys and wrong types reported by the library arrive here along with the errors
        // thrown above. The text is cut at 300 characters, as the library's messages can repeat
        // input.
        const std::string what = failure.what();
        error = what.size() > 300 ? what.substr(0, 300) + "..." : what;
        return false;
    }
    return true;
}

} // namespace korvex::cli
