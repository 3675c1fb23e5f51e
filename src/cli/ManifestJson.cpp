#include "cli/ManifestJson.h"

#include "format/Cp1252Utf8.h"

#include <nlohmann/json.hpp>

namespace korvex::cli {

namespace {

using nlohmann::json;
using ordered = nlohmann::ordered_json;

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
    return document.dump(1, ' ', false, ordered::error_handler_t::replace) + "\n";
}

bool ManifestJson::Read(const std::string& text, ArchiveManifest& manifest, std::string& error) {
    manifest = ArchiveManifest{};
    try {
        const json document = json::parse(text);
        if (document.at("format").get<std::string>() != Format) {
            error = "it is not a korvex manifest";
            return false;
        }
        if (document.at("version").get<int>() != ArchiveManifest::Version) {
            error = "its version " + document.at("version").dump() + " is not " +
                    std::to_string(ArchiveManifest::Version);
            return false;
        }
        manifest.ArchiveSize = document.at("archive_size").get<int64_t>();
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
            block.Number = item.at("block").get<int32_t>();
            if (block.Number != expected++) {
                error = "its blocks are not numbered 1, 2, 3, ... in order";
                return false;
            }
            block.File = item.at("file").get<std::string>();
            block.Size = item.at("size").get<int32_t>();
            block.HeaderOffset = item.at("header_offset").get<int32_t>();
            bytes(item, "entry", block.Entry);
            bytes(item, "header", block.Header);
            bytes(item, "following", block.Following);
            manifest.Blocks.push_back(std::move(block));
        }
    } catch (const std::exception& failure) {
        error = failure.what();
        return false;
    }
    return true;
}

} // namespace korvex::cli
