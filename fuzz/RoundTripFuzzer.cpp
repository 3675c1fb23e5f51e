// libFuzzer target for putting a block back: the input is an archive. When
// it loads, one block (picked by the input's last byte) is replaced with
// bytes taken from the input (as many as its last but one and last but two
// bytes say) into a new archive, which is then loaded again and compared with
// a model of the rule worked out on the input's bytes in memory: the data
// exchanged, the entries' O and the headers' E at or after the block's old
// end moved by the change of size, the block's own E at S plus the new size,
// every other byte as it was. A refusal or a failed check must leave no file
// behind, and the input archive must never change.

#include "format/ByteOrder.h"
#include "operations/load/QuietLoad.h"
#include "operations/rewrite/RewritePlan.h"
#include "operations/rewrite/RewriteRun.h"

#include "io/PosixFile.h"

#include "FileBytes.h"
#include "TempDir.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace korvex;

const test::TempDir& Folder() {
    static const test::TempDir folder;
    return folder;
}

[[noreturn]] void Fault(const std::string& text) {
    std::fprintf(stderr, "round trip: %s\n", text.c_str());
    std::abort();
}

class Never : public Progress {
public:
    bool Advance(int64_t, int64_t) override { return true; }
};

std::size_t Entries() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(Folder().Path())) {
        ++count;
    }
    return count;
}

// The new archive the rule gives, or false when the model cannot place the
// moved fields (the rewrite must then have refused or failed).
bool Model(const std::string& old, const BlockTables& tables, int32_t block,
           const std::string& data, std::string& expected) {
    const int64_t start =
        static_cast<int64_t>(tables.HeaderOffset(block)) + tables.HeaderLength(block) + 4;
    const int64_t end = tables.DataEnd(block);
    if (start < 0 || end < start || end > static_cast<int64_t>(old.size())) {
        return false;
    }
    const int64_t delta = static_cast<int64_t>(data.size()) - (end - start);
    const auto moved = [&](int64_t value) { return value >= end ? value + delta : value; };
    expected = old.substr(0, static_cast<std::size_t>(start)) + data +
               old.substr(static_cast<std::size_t>(end));
    const auto put = [&](int64_t oldPosition, int64_t value) {
        if (oldPosition >= start && oldPosition < end) {
            return false;
        }
        const int64_t at = moved(oldPosition);
        if (at < 0 || at + 4 > static_cast<int64_t>(expected.size())) {
            return false;
        }
        WriteInt32LE(reinterpret_cast<unsigned char*>(expected.data() + at),
                     static_cast<int32_t>(value));
        return true;
    };
    int64_t entry = 37;
    for (int32_t i = 1; i <= tables.Count(); ++i) {
        const int64_t offset = tables.HeaderOffset(i);
        const int64_t newEnd =
            i == block ? start + static_cast<int64_t>(data.size()) : moved(tables.DataEnd(i));
        if (moved(offset) != offset && !put(entry + 8, moved(offset))) {
            return false;
        }
        if (newEnd != tables.DataEnd(i) && !put(offset + 8, newEnd)) {
            return false;
        }
        entry += static_cast<int64_t>(tables.EntryLength(i)) + 4;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    static const std::string archivePath = Folder().File("fuzz.cfs");
    static const std::string dataPath = Folder().File("data.bin");
    static const std::string targetPath = Folder().File("new.cfs");
    const std::string bytes(reinterpret_cast<const char*>(input), size);
    if (!WriteFile(archivePath, bytes)) {
        Fault("cannot write the input");
    }
    BlockTables tables;
    std::string error;
    if (!QuietLoad(archivePath, tables).IsDone() || tables.Count() < 1 || tables.Count() > 4096) {
        return 0;
    }
    const uint8_t last = size > 0 ? input[size - 1] : 0;
    const std::size_t length = size >= 3 ? (static_cast<std::size_t>(input[size - 2]) |
                                            static_cast<std::size_t>(input[size - 3]) << 8) %
                                               8192
                                         : 0;
    std::string data;
    for (std::size_t i = 0; i < length && size > 0; ++i) {
        data.push_back(static_cast<char>(input[(i * 7) % size] ^ static_cast<uint8_t>(i)));
    }
    const int32_t block = static_cast<int32_t>(last % tables.Count()) + 1;
    if (!WriteFile(dataPath, data)) {
        Fault("cannot write the data");
    }

    PosixFile source;
    PosixFile file;
    FileError opened;
    if (!source.OpenForReading(archivePath, opened) || !file.OpenForReading(dataPath, opened)) {
        Fault(opened.Text);
    }
    RewritePlan plan;
    const bool planned = RewritePlan::Make(
        RewritePlan::PlacesOf(tables), {ArchivePiece::FromFile(source, 0, source.Size())},
        {{block, ArchivePiece::FromFile(file, 0, file.Size())}}, plan, error);
    OperationOutcome outcome;
    if (planned) {
        std::vector<std::string> names;
        for (const BlockPlace& place : plan.Old()) {
            names.push_back(place.Name);
        }
        Never never;
        outcome = RewriteRun::Run(plan, names, targetPath, true, {archivePath}, never);
    }
    if (ReadFile(archivePath) != bytes) {
        Fault("the input archive changed");
    }

    if (outcome.IsDone()) {
        std::string expected;
        if (!Model(bytes, tables, block, data, expected)) {
            Fault("written where the model cannot place the moved fields");
        }
        if (ReadFile(targetPath) != expected) {
            Fault("the new archive differs from the model (block " + std::to_string(block) + ")");
        }
        BlockTables again;
        if (!QuietLoad(targetPath, again).IsDone() || again.Count() != tables.Count()) {
            Fault("the new archive does not load with the same block count");
        }
        for (int32_t i = 1; i <= again.Count(); ++i) {
            if (again.NameOf(i) != tables.NameOf(i)) {
                Fault("block " + std::to_string(i) + " has another name");
            }
        }
        if (again.RangeOf(block).Size != static_cast<int32_t>(data.size())) {
            Fault("the replaced block " + std::to_string(block) + " has size " +
                  std::to_string(again.RangeOf(block).Size) + ", not " +
                  std::to_string(data.size()) + " (old " +
                  std::to_string(tables.RangeOf(block).Size) + ")");
        }
        std::filesystem::remove(targetPath);
    } else if (Entries() != 2) {
        Fault("a refused or failed rewrite left a file behind: " + outcome.Description);
    }
    return 0;
}
