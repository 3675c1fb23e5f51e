// libFuzzer target: the input is an archive file. It is loaded, and the
// listed blocks are extracted at several buffer sizes and viewed as text;
// OperationAudit holds every outcome to the operations' rules, and any broken
// rule aborts the run so libFuzzer keeps the input. The input's last byte
// also picks a Cancel at a step of the load or of each extraction, and
// whether each extraction goes over a file already there (the byte stays part
// of the archive: the walk rarely reaches it). The input's size picks what
// the output meets: nothing or a file as that byte says, a link to another
// file at the output path, or a folder where no temporary file can be made
// (a small tmpfs with no inode left, where the process may mount one).

#include "ArchiveBuilder.h"
#include "FileBytes.h"
#include "OperationAudit.h"
#include "TempDir.h"
#include "TmpfsMount.h"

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

// A folder on a file system with no inode left, holding the output file;
// nullptr where no tmpfs can be mounted (the note is printed once).
const std::string* FullFolderOutput() {
    static korvex::test::TmpfsMount disk("size=1m,nr_inodes=8");
    static const std::string output = disk.Path() + "/block.bin";
    static const bool ready = [] {
        if (!disk.Mounted()) {
            std::fprintf(stderr, "no output folder without inodes: %s\n", disk.Why().c_str());
            return false;
        }
        korvex::WriteFile(output, "old");
        korvex::test::TmpfsMount::UseUpInodes(disk.Path());
        return true;
    }();
    return ready ? &output : nullptr;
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
    korvex::test::OperationAudit::Options options;
    options.bufferSizes = BufferSizes;
    const uint8_t last = size > 0 ? data[size - 1] : 0;
    options.existingOutput = (last & 0x01) != 0;
    options.extractCancelAt = (last >> 1) & 0x07;                 // 0 (none) to 7
    options.loadCancelAt = (last >> 4) < 4 ? (last >> 4) + 1 : 0; // 1 to 4, or none
    // Inputs past the read-ahead window may list thousands of blocks.
    options.maxBlocks = 24;
    options.maxPieces = 20000;
    std::string output = outputPath;
    switch ((size / 2) % 3) {
    case 1:
        options.linkAtOutput = true;
        break;
    case 2:
        if (const std::string* full = FullFolderOutput()) {
            options.noTemporary = true;
            output = *full;
        }
        break;
    default:
        break;
    }
    korvex::test::OperationAudit audit(archivePath, output);
    audit.Run(options);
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
