// libFuzzer target: the input is a settings file, or, when its first byte
// says so, what stands at the settings path instead: nothing (the default
// file is written), a link to nothing, a FIFO, a folder, or a link to a file
// holding the rest of the input. ReadINI reads it; SettingsAudit holds the
// outcome to the settings reader's rules and compares every value read with
// SettingsModel. The input is also read as one "buffer" value and compared
// with BufferNumberModel. Any broken rule aborts the run so libFuzzer keeps
// the input.

#include "ArchiveBuilder.h"
#include "BufferNumberModel.h"
#include "FileBytes.h"
#include "SettingsAudit.h"
#include "SettingsModel.h"
#include "SpecialFile.h"
#include "TempDir.h"

#include "settings/ReadINI.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const korvex::test::TempDir& Folder() {
    static const korvex::test::TempDir folder;
    return folder;
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

// The first byte of the input picks what stands at the settings path.
enum class Standing : uint8_t { Nothing = 0xF0, DanglingLink, Fifo, Folder, LinkToFile };

// Reads with nothing at the path, or something that is not an ordinary file.
void CheckUnusual(Standing standing, const std::string& rest) {
    const std::string& folder = Folder().Path();
    const std::string path = korvex::SettingsPath(folder);
    const std::string target = Folder().File("target.ini");
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    std::filesystem::remove(target, ec);
    using Kind = korvex::test::SpecialFile::Kind;
    switch (standing) {
    case Standing::Nothing:
        break;
    case Standing::DanglingLink:
        std::filesystem::create_symlink(target, path, ec);
        break;
    case Standing::Fifo:
        korvex::test::SpecialFile::Make(Kind::Fifo, path);
        break;
    case Standing::Folder:
        std::filesystem::create_directory(path, ec);
        break;
    case Standing::LinkToFile:
        if (!korvex::WriteFile(target, rest)) {
            Fail("cannot write " + target);
        }
        std::filesystem::create_symlink(target, path, ec);
        break;
    }
    korvex::Settings settings;
    std::vector<std::string> messages;
    const bool ready = korvex::ReadINI(path, folder, settings,
                                       [&](const std::string& text) { messages.push_back(text); });
    korvex::test::SettingsModel::Values expected;
    if (standing == Standing::Nothing) {
        expected = korvex::test::SettingsModel::AfterDefaultWrite();
        if (korvex::ReadFile(path) != korvex::test::SettingsModel::DefaultFile()) {
            Fail("the default file was not written as its eleven lines");
        }
    } else if (standing == Standing::LinkToFile) {
        expected = korvex::test::SettingsModel::Of(rest, folder);
        if (korvex::ReadFile(target) != rest) {
            Fail("reading through the link changed the file");
        }
    } else if (std::filesystem::exists(target) ||
               (standing == Standing::Fifo && !std::filesystem::is_fifo(path)) ||
               (standing == Standing::Folder && !std::filesystem::is_directory(path))) {
        Fail("a failed start-up wrote or created something");
    }
    if (ready ? !messages.empty() : messages.size() != 1) {
        Fail("a read gave " + std::to_string(messages.size()) + " messages");
    }
    const std::string difference = korvex::test::SettingsModel::Compare(
        expected, ready, settings.ArchivePaths, settings.OutputDir, settings.BufferSize);
    if (!difference.empty()) {
        Fail(difference);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = korvex::SettingsPath(Folder().Path());
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (size >= 1 && data[0] >= static_cast<uint8_t>(Standing::Nothing) &&
        data[0] <= static_cast<uint8_t>(Standing::LinkToFile)) {
        CheckUnusual(static_cast<Standing>(data[0]), bytes.substr(1));
        return 0;
    }
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    if (!korvex::WriteFile(path, bytes)) {
        Fail("cannot write " + path);
    }
    const auto audit = korvex::test::SettingsAudit::Of(path, Folder().Path());
    if (korvex::ReadFile(path) != bytes) {
        Fail("the settings file no longer holds the input");
    }
    if (!audit.Faults().empty()) {
        Fail(audit.Report());
    }
    const std::string disagreement = korvex::test::BufferNumberModel::Disagreement(bytes);
    if (!disagreement.empty()) {
        Fail("buffer value: " + disagreement);
    }
    return 0;
}
