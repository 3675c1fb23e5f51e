// libFuzzer target: the input is a settings file. ReadINI reads it, and
// SettingsAudit holds the outcome to the settings reader's rules. The input
// is also read as one "buffer" value and compared with BufferNumberModel,
// since the outcome's form alone cannot show a number read wrongly. Any
// broken rule aborts the run so libFuzzer keeps the input.

#include "ArchiveBuilder.h"
#include "BufferNumberModel.h"
#include "FileBytes.h"
#include "SettingsAudit.h"
#include "TempDir.h"

#include "settings/ReadINI.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const korvex::test::TempDir& Folder() {
    static const korvex::test::TempDir folder;
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = korvex::SettingsPath(Folder().Path());
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!korvex::WriteFile(path, bytes)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::abort();
    }
    const auto audit = korvex::test::SettingsAudit::Of(path, Folder().Path());
    if (korvex::ReadFile(path) != bytes) {
        std::fprintf(stderr, "the settings file no longer holds the input\n");
        std::abort();
    }
    if (!audit.Faults().empty()) {
        std::fprintf(stderr, "%s", audit.Report().c_str());
        std::abort();
    }
    const std::string disagreement = korvex::test::BufferNumberModel::Disagreement(bytes);
    if (!disagreement.empty()) {
        std::fprintf(stderr, "buffer value: %s\n", disagreement.c_str());
        std::abort();
    }
    return 0;
}
