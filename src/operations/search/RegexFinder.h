#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace korvex {

// A PCRE2 regular expression, compiled once (with its JIT where the system
// has one) and shared by the searching threads, each with its own Scratch.
//
// Bytes mode matches a byte string's bytes; with caseless, the letters of
// ASCII and of Windows-1252 match either case. Utf8 mode matches UTF-8 text
// (a damaged sequence in the data matches nothing) with Unicode's cases.
// '^' and '$' match at line ends too, as in grep; an empty match is never
// reported.
class RegexFinder {
public:
    enum class Mode { Bytes, Utf8 };

    ~RegexFinder();
    RegexFinder(const RegexFinder&) = delete;
    RegexFinder& operator=(const RegexFinder&) = delete;

    // Null with PCRE2's description (and where in the pattern) in error.
    static std::unique_ptr<RegexFinder> Compile(const std::string& pattern, Mode mode,
                                                bool caseless, std::string& error);

    // What one thread's matches are worked out in.
    class Scratch {
    public:
        explicit Scratch(const RegexFinder& finder);
        ~Scratch();
        Scratch(const Scratch&) = delete;
        Scratch& operator=(const Scratch&) = delete;

    private:
        friend class RegexFinder;
        void* data_ = nullptr;
        // The JIT's stack, larger than its default 32 KiB so that a
        // backtracking pattern over a large block does not run out of it.
        void* stack_ = nullptr;
        void* context_ = nullptr;
    };

    enum class Result { Found, None, Failed };
    // The leftmost match at or after from in the size bytes of data; Failed
    // with a description when PCRE2 gave up (its match limit).
    Result Find(Scratch& scratch, const unsigned char* data, std::size_t size, std::size_t from,
                std::size_t& start, std::size_t& length, std::string& error) const;

private:
    RegexFinder() = default;

    void* code_ = nullptr;
    const unsigned char* tables_ = nullptr;
};

} // namespace korvex
