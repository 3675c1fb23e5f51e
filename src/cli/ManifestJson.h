#pragma once

#include "operations/rewrite/ArchiveManifest.h"

#include <string>

namespace korvex::cli {

// The manifest of an extraction as a JSON document: the format's name and
// version, the archive's size and header bytes, the bytes between the
// directory and the first block, and per block in directory order its
// number, name, file (relative to the manifest), size, raw entry and block
// header bytes, header offset and the bytes that follow its data, every run
// of bytes in lower-case hex.
class ManifestJson {
public:
    static constexpr const char* Format = "korvex-manifest";

    static std::string Write(const ArchiveManifest& manifest, const std::string& archiveName);
    static bool Read(const std::string& text, ArchiveManifest& manifest, std::string& error);

    static std::string Hex(const std::string& bytes);
    static bool FromHex(const std::string& hex, std::string& bytes);
};

} // namespace korvex::cli
