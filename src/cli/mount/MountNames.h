#pragma once

#include "format/BlockTables.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::cli {

// The file names of a mounted archive's blocks, exactly as extract --all
// names the files (SafeFileName, then a number for a name taken before, as
// UniqueNames hands them out in block order), and the block of a name.
//
// Built without a second copy of the names: a block whose cut name is its
// file name as it stands (printable ASCII without a separator, the common
// case) is read from the tables; only the others keep their name here, in one
// pool sorted by block. The names are found through an open-addressing table
// of block numbers, each beside 32 bits of its name's hash so that a probe
// looks at another block's name only when those agree: 8 to 16 bytes a
// block.
class MountNames {
public:
    // tables must outlive this object and stay unchanged.
    void Build(const BlockTables& tables);

    int32_t Count() const { return tables_ == nullptr ? 0 : tables_->Count(); }
    // The file name of a held block (1 to Count()).
    std::string_view NameOf(int32_t blockNumber) const;
    // The block of a file name, or 0.
    int32_t Find(std::string_view name) const;

    // The bytes held for the lookup table and the names kept here.
    std::size_t HeldBytes() const;

private:
    struct Renamed {
        int32_t block;
        uint32_t end; // the name's end in renamedNames_
    };

    static std::size_t Hash(std::string_view name);
    // The name as SafeFileName makes it, when that differs from the cut name.
    static bool NeedsRewrite(std::string_view cutName);
    // The slot holding name's block, or the free slot where it would go.
    std::size_t SlotOf(std::string_view name, std::size_t hash) const;
    // Claims name for blockNumber, which must be the next block in order,
    // at the free slot SlotOf gave.
    void Insert(int32_t blockNumber, std::string_view name, bool ownName, std::size_t slot,
                std::size_t hash);

    const BlockTables* tables_ = nullptr;
    // The hash's upper 32 bits, then the block number (0 for a free slot);
    // the size a power of two.
    std::vector<uint64_t> slots_;
    std::size_t mask_ = 0;
    std::vector<Renamed> renamed_;
    std::string renamedNames_;
};

} // namespace korvex::cli
