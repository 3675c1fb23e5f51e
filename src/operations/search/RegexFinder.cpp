/*
 * Wraps PCRE2 for two kinds of data, byte strings and UTF-8 text. Compile builds one code object,
 * which Find only reads, so threads can share it as long as each brings its own Scratch, made from
 * the same finder. Find runs one match from a given offset and gives back its place, no match, or
 * PCRE2's message. In Bytes mode the code uses a table set that is built once per process.
 */
#include "operations/search/RegexFinder.h"

#include "operations/search/TextForms.h"

#include "format/Cp1252.h"

// Must come before pcre2.h, which uses it to map its generic names to the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstring>
#include <mutex>

namespace korvex {

namespace {

// PCRE2's character tables of the C locale with the letters of Windows-1252
// added to its lower-case and flip-case tables (at offsets 0 and 256 of
// every PCRE2 table set), so that a caseless match of bytes takes É for é.
const unsigned char* Cp1252Tables() {
    // Static because PCRE2 keeps a pointer to the tables in the compiled code, not a copy, so they
    // must outlive every RegexFinder.
    static unsigned char tables[1088];
    static std::once_flag made;
    std::call_once(made, [] {
        const uint8_t* base = pcre2_maketables(nullptr);
        std::memcpy(tables, base, sizeof tables);
        pcre2_maketables_free(nullptr, base);
        for (int b = 0x80; b < 256; ++b) {
            const char32_t character = Cp1252ToUnicode[static_cast<std::size_t>(b)];
            const char32_t other = TextForms::OtherCase(character);
            if (other == 0) {
                continue;
            }
            const int otherByte = TextForms::Cp1252Byte(other);
            if (otherByte < 0) {
                continue;
            }
            // Ÿ (U+0178) is the upper case of ÿ (U+00FF); elsewhere the upper case
            // is the lower code point.
            const bool upper = (other > character) != (character == 0x178 || character == 0xFF);
            // For É (c9) both entries become é (e9); for é the lower-case entry stays e9 and the
            // flipped one becomes c9.
            tables[b] = static_cast<unsigned char>(upper ? otherByte : b); // lower case
            tables[256 + b] = static_cast<unsigned char>(otherByte);       // flipped case
        }
    });
    return tables;
}

} // namespace

RegexFinder::~RegexFinder() {
    pcre2_code_free(static_cast<pcre2_code*>(code_));
}

std::unique_ptr<RegexFinder> RegexFinder::Compile(const std::string& pattern, Mode mode,
                                                  bool caseless, std::string& error) {
    std::unique_ptr<RegexFinder> finder(new RegexFinder());
    uint32_t options = PCRE2_MULTILINE;
    if (caseless) {
        options |= PCRE2_CASELESS;
    }
    pcre2_compile_context* context = nullptr;
    if (mode == Mode::Utf8) {
        // PCRE2_MATCH_INVALID_UTF lets arbitrary bytes be searched; without it a damaged sequence
        // would end the match with an error.
        options |= PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    } else {
        // Keeps a pattern that starts with (*UTF) from switching Bytes mode to UTF-8; compiling it
        // fails instead.
        options |= PCRE2_NEVER_UTF;
        context = pcre2_compile_context_create(nullptr);
        finder->tables_ = Cp1252Tables();
        pcre2_set_character_tables(context, finder->tables_);
    }
    int code = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()),
                                         pattern.size(), options, &code, &offset, context);
    // Still null in Utf8 mode, which this function accepts, as pcre2_code_free does when a failed
    // Compile destroys its finder.
    pcre2_compile_context_free(context);
    if (compiled == nullptr) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(code, message, sizeof message);
        error = "The regular expression \"" + pattern + "\" is wrong at character " +
                std::to_string(offset + 1) + ": " + reinterpret_cast<const char*>(message) + ".";
        return nullptr;
    }
    // Without a JIT (not every system has one) the interpreter matches.
    pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE);
    finder->code_ = compiled;
    return finder;
}

RegexFinder::Scratch::Scratch(const RegexFinder& finder) {
    data_ = pcre2_match_data_create_from_pattern(static_cast<pcre2_code*>(finder.code_), nullptr);
    pcre2_jit_stack* stack = pcre2_jit_stack_create(32 * 1024, 4 * 1024 * 1024, nullptr);
    pcre2_match_context* context = pcre2_match_context_create(nullptr);
    // If either could not be made, JIT code runs on PCRE2's default stack.
    if (stack != nullptr && context != nullptr) {
        pcre2_jit_stack_assign(context, nullptr, stack);
    }
    stack_ = stack;
    context_ = context;
}

RegexFinder::Scratch::~Scratch() {
    // The context refers to the stack, so it goes first.
    pcre2_match_context_free(static_cast<pcre2_match_context*>(context_));
    pcre2_jit_stack_free(static_cast<pcre2_jit_stack*>(stack_));
    pcre2_match_data_free(static_cast<pcre2_match_data*>(data_));
}

RegexFinder::Result RegexFinder::Find(Scratch& scratch, const unsigned char* data, std::size_t size,
                                      std::size_t from, std::size_t& start, std::size_t& length,
                                      std::string& error) const {
    if (from > size) {
        return Result::None;
    }
    auto* match = static_cast<pcre2_match_data*>(scratch.data_);
    // An empty subject still needs a valid pointer.
    static const unsigned char nothing = 0;
    // The whole of data is passed with from as an offset, so '^' and lookbehinds see the bytes
    // before from. PCRE2_NOTEMPTY makes the search go on past an empty match.
    const int rc =
        pcre2_match(static_cast<pcre2_code*>(code_), size == 0 ? &nothing : data, size, from,
                    PCRE2_NOTEMPTY, match, static_cast<pcre2_match_context*>(scratch.context_));
    if (rc == PCRE2_ERROR_NOMATCH) {
        return Result::None;
    }
    if (rc < 0) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(rc, message, sizeof message);
        error = std::string("The regular expression could not be matched: ") +
                reinterpret_cast<const char*>(message) + ".";
        return Result::Failed;
    }
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match);
    start = ovector[0];
    // Both offsets count from the start of data, not from the argument from: 10 and 14 give start
    // 10 and length 4.
    length = ovector[1] - ovector[0];
    return Result::Found;
}

} // namespace korvex
