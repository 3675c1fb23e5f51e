// libFuzzer target: the input is an archive file. It is loaded, and every
// listed block is extracted at several buffer sizes and viewed as text;
// OperationAudit holds every outcome to the operations' rules, and any broken
// rule aborts the run so libFuzzer keeps the input.

#include "ArchiveBuilder.h"
#include "FileBytes.h"
#include "OperationAudit.h"
#include "TempDir.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// One folder for the whole process: creating one per input would cost more
// than the operations themselves.
const korvex::test::TempDir& Folder() {
    static const korvex::test::TempDir folder;
    return folder;
}

// One byte per piece, an odd size that splits pieces unevenly, one piece for
// any block of the fuzzer's sizes, and a size that cannot hold a piece.
const std::vector<int32_t> BufferSizes = {1, 7, 4096, -1};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string archivePath = Folder().File("fuzz.cfs");
    static const std::string outputPath = Folder().File("block.bin");
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!korvex::WriteFile(archivePath, bytes)) {
        std::fprintf(stderr, "cannot write %s\n", archivePath.c_str());
        std::abort();
    }
    korvex::test::OperationAudit audit(archivePath, outputPath);
    audit.Run(BufferSizes);
    if (korvex::ReadFile(archivePath) != bytes) {
        std::fprintf(stderr, "the archive no longer holds the input\n");
        std::abort();
    }
    if (!audit.Faults().empty()) {
        std::fprintf(stderr, "%s", audit.Report().c_str());
        std::abort();
    }
    return 0;
}
