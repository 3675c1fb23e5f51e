#pragma once

#include <string>

namespace korvex::bench {

// The page cache's copy of a file the benchmark wrote.
class PageCache {
public:
    // Writes the file back, drops its pages and reads it once from start to
    // end, so that its pages are cached as after reading it from the disk:
    // in the large folios the read-ahead makes where the file system uses
    // them (ext4, tmpfs), rather than the small ones left by the builder's
    // writes. Mapped, a large folio takes one fault and one entry where small
    // pages take sixteen. False when the file cannot be read.
    static bool ReadBack(const std::string& path);
    // Reads the file once, so every run finds it in the page cache.
    static void Warm(const std::string& path);
};

} // namespace korvex::bench
