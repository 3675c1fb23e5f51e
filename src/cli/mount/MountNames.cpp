/*
 * Gives each block a file name no other block has, and finds blocks by name. Build goes through
 * the blocks in number order, keeps a table name that is usable and still free, and makes another
 * where it is not. Only made names are stored here; NameOf reads the rest from the tables, which
 * must therefore outlive this object. Find uses the same hash slots that Build filled.
 */
#include "cli/mount/MountNames.h"

#include "operations/batch/UniqueNames.h"
#include "operations/extract/SafeFileName.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace korvex::cli {

bool MountNames::NeedsRewrite(std::string_view cutName) {
    if (cutName.empty() || cutName == "." || cutName == "..") {
        return true;
    }
    return std::any_of(cutName.begin(), cutName.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte >= 0x7F || byte == '/' || byte == '\\';
    });
}

std::size_t MountNames::Hash(std::string_view name) {
    return std::hash<std::string_view>{}(name);
}

void MountNames::Build(const BlockTables& tables) {
    tables_ = &tables;
    renamed_.clear();
    renamedNames_.clear();
    const auto count = static_cast<std::size_t>(tables.Count());
    // A power of two lets mask_ stand in for a modulo, and at least half the slots stay empty, so
    // every probe ends. A count of 20 gives 64, as 32 is below 40.
    std::size_t size = 16;
    while (size < count * 2) {
        size *= 2;
    }
    slots_.assign(size, 0);
    mask_ = size - 1;

    // The number to try next for a name taken more than once, as UniqueNames
    // keeps it; only repeated names get an entry.
    std::unordered_map<std::string, int> next;
    std::string made;
    // The slots lie far apart in memory: the slot of a name some blocks
    // ahead is fetched while this one is placed.
    constexpr int32_t Ahead = 16;
    for (int32_t block = 1; block <= tables.Count(); ++block) {
        if (block + Ahead <= tables.Count()) {
            __builtin_prefetch(&slots_[Hash(tables.NameOf(block + Ahead)) & mask_]);
        }
        std::string_view name = tables.NameOf(block);
        bool own = false;
        if (NeedsRewrite(name)) {
            made = SafeFileName::Make(name, block);
            name = made;
            own = true;
        }
        std::size_t hash = Hash(name);
        std::size_t slot = SlotOf(name, hash);
        if (slots_[slot] != 0) {
            // Copied because name may be a view of made, which the loop overwrites.
            const std::string taken(name);
            // A reference into the map, so the count carries over: the second "A" tries 2 and
            // leaves 3, where the third "A" starts. Numbered names already in use are passed over.
            int& number = next.try_emplace(taken, 2).first->second;
            for (;; ++number) {
                made = UniqueNames::Numbered(taken, number);
                hash = Hash(made);
                slot = SlotOf(made, hash);
                if (slots_[slot] == 0) {
                    ++number;
                    break;
                }
            }
            name = made;
            own = true;
        }
        Insert(block, name, own, slot, hash);
    }
}

// Probes onward from the hash's home slot and returns the slot holding name or, if there is none,
// the first empty one. The upper half of the hash is compared first, which spares most name
// comparisons.
std::size_t MountNames::SlotOf(std::string_view name, std::size_t hash) const {
    const uint64_t tag = static_cast<uint64_t>(hash) >> 32;
    for (std::size_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
        const uint64_t entry = slots_[slot];
        if (entry == 0 ||
            ((entry >> 32) == tag && NameOf(static_cast<int32_t>(entry & 0xFFFFFFFFU)) == name)) {
            return slot;
        }
    }
}

void MountNames::Insert(int32_t blockNumber, std::string_view name, bool ownName, std::size_t slot,
                        std::size_t hash) {
    if (ownName) {
        renamedNames_.append(name);
        // Build inserts in rising block order, which keeps renamed_ sorted for the binary search
        // in NameOf.
        renamed_.push_back({blockNumber, static_cast<uint32_t>(renamedNames_.size())});
    }
    // Upper half hash tag, lower half block number; blocks start at 1, so 0 can mean empty.
    slots_[slot] = (static_cast<uint64_t>(hash) >> 32 << 32) | static_cast<uint32_t>(blockNumber);
}

std::string_view MountNames::NameOf(int32_t blockNumber) const {
    if (!renamed_.empty()) {
        const auto found = std::lower_bound(
            renamed_.begin(), renamed_.end(), blockNumber,
            [](const Renamed& entry, int32_t block) { return entry.block < block; });
        if (found != renamed_.end() && found->block == blockNumber) {
            // A name starts where the one before it ends: with ends 2 and 5, the second is 3 bytes
            // from position 2.
            const std::size_t start = found == renamed_.begin() ? 0 : (found - 1)->end;
            return std::string_view(renamedNames_).substr(start, found->end - start);
        }
    }
    return tables_->NameOf(blockNumber);
}

int32_t MountNames::Find(std::string_view name) const {
    // Before Build there is no slot for SlotOf to look at.
    if (slots_.empty()) {
        return 0;
    }
    // An empty slot holds 0, so a missing name gives 0 without a test.
    return static_cast<int32_t>(slots_[SlotOf(name, Hash(name))] & 0xFFFFFFFFU);
}

std::size_t MountNames::HeldBytes() const {
    return slots_.capacity() * sizeof(uint64_t) + renamed_.capacity() * sizeof(Renamed) +
           renamedNames_.capacity();
}

} // namespace korvex::cli
