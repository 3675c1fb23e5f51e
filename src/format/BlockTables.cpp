#include "format/BlockTables.h"

namespace korvex {

static_assert(DirEntry::NameSize * BlockTables::ChunkBlocks < (1u << 24),
              "a chunk's names fit the 24 bits of a record");

bool BlockTables::Add(const DirEntry& entry, const BlockHeader& header, FileError& error) {
    BlockRange range;
    if (!BlockRange::Compute(entry, header, range, error)) {
        return false;
    }
    const auto index = static_cast<std::size_t>(count_);
    if (index % ChunkBlocks == 0) {
        if (!chunks_.empty()) {
            // A full chunk's names take no more than they need.
            chunks_.back().names.shrink_to_fit();
        }
        chunks_.emplace_back();
        chunks_.back().records.reserve(ChunkBlocks);
    }
    Chunk& chunk = chunks_.back();
    chunk.names.append(entry.CutName());
    chunk.records.push_back(
        Record{entry.Length, entry.Offset, header.End,
               static_cast<uint32_t>(chunk.names.size()) << 8 | header.HeaderLength});
    ++count_;
    return true;
}

std::string_view BlockTables::NameOf(int32_t blockNumber) const {
    const auto index = static_cast<std::size_t>(blockNumber - 1);
    const Chunk& chunk = chunks_[index / ChunkBlocks];
    const std::size_t slot = index % ChunkBlocks;
    const std::size_t end = chunk.records[slot].nameEndAndHeaderLength >> 8;
    const std::size_t start = slot == 0 ? 0 : chunk.records[slot - 1].nameEndAndHeaderLength >> 8;
    return std::string_view(chunk.names.data() + start, end - start);
}

BlockTables::NamePool BlockTables::PoolOf(int32_t blockNumber) const {
    const auto index = static_cast<std::size_t>(blockNumber - 1);
    const Chunk& chunk = chunks_[index / ChunkBlocks];
    const auto first = static_cast<int32_t>(index / ChunkBlocks * ChunkBlocks) + 1;
    return {chunk.names, first, first + static_cast<int32_t>(chunk.records.size()) - 1};
}

std::size_t BlockTables::NameStart(int32_t blockNumber) const {
    const auto index = static_cast<std::size_t>(blockNumber - 1);
    const std::size_t slot = index % ChunkBlocks;
    return slot == 0 ? 0
                     : chunks_[index / ChunkBlocks].records[slot - 1].nameEndAndHeaderLength >> 8;
}

int32_t BlockTables::BlockAt(int32_t first, int32_t last, std::size_t position) const {
    // The first block whose name ends after position; the ends never fall.
    const auto index = static_cast<std::size_t>(first - 1);
    const Record* records = chunks_[index / ChunkBlocks].records.data();
    std::size_t low = index % ChunkBlocks;
    std::size_t high = low + static_cast<std::size_t>(last - first);
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if ((records[middle].nameEndAndHeaderLength >> 8) > position) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return static_cast<int32_t>(index / ChunkBlocks * ChunkBlocks + low) + 1;
}

BlockRange BlockTables::RangeOf(int32_t blockNumber) const {
    const Record& record = At(blockNumber);
    // Add made sure neither value leaves the 32-bit range.
    BlockRange range;
    range.Start = record.offset + static_cast<int32_t>(record.nameEndAndHeaderLength & 0xFF) + 4;
    range.End = record.end;
    range.Size = record.end - range.Start;
    return range;
}

void BlockTables::Clear() {
    std::vector<Chunk>().swap(chunks_);
    count_ = 0;
}

void BlockTables::Erase() {
    Clear();
    Header = ArchiveHeader{};
    ArchivePath.clear();
}

std::size_t BlockTables::HeldBytes() const {
    std::size_t bytes = chunks_.capacity() * sizeof(Chunk);
    for (const Chunk& chunk : chunks_) {
        bytes += chunk.records.capacity() * sizeof(Record) + chunk.names.capacity();
    }
    return bytes;
}

} // namespace korvex
