#include "format/BlockReader.h"

#include <cerrno>

#include <algorithm>

namespace korvex {

std::string BlockReader::Failure(int32_t blockNumber, const std::string& description) {
    return "Block " + std::to_string(blockNumber) + ": " + description;
}

bool BlockReader::Locate(const BlockTables& tables, int32_t blockNumber, FileError& error) {
    archive_ = nullptr;
    block_ = blockNumber;
    if (!tables.HasBlock(blockNumber)) {
        range_ = BlockRange{};
        error.Set(0,
                  "There is no block " + std::to_string(blockNumber) + " in the loaded directory.");
        return false;
    }
    range_ = tables.RangeOf(blockNumber);
    return true;
}

bool BlockReader::CheckInside(const BlockRange& range, int64_t archiveSize, FileError& error) {
    if (range.Size > 0 && (range.Start < 0 || range.End > archiveSize)) {
        error.Set(0, "Its data from offset " + std::to_string(range.Start) + " to " +
                         std::to_string(range.End) + " lies outside the archive, which is " +
                         std::to_string(archiveSize) + " bytes long.");
        return false;
    }
    return true;
}

bool BlockReader::CheckSize(FileError& error) const {
    if (range_.Size < 0) {
        error.Set(0, "Its data size is negative (" + std::to_string(range_.Size) + " bytes).");
        return false;
    }
    return true;
}

bool BlockReader::Attach(ArchiveFile& archive, FileError& error) {
    archive_ = nullptr;
    if (!archive.IsOpen()) {
        error.Set(0, "The archive is not open.");
        return false;
    }
    if (!CheckInside(archive.Size(), error)) {
        return false;
    }
    archive_ = &archive;
    return true;
}

bool BlockReader::Span(int64_t offset, std::size_t count, int64_t& position,
                       std::size_t& length) const {
    position = 0;
    length = 0;
    if (offset < 0) {
        return false;
    }
    position = static_cast<int64_t>(range_.Start) + std::min(offset, Size());
    if (offset < Size()) {
        const auto rest = static_cast<uint64_t>(Size() - offset);
        length = count < rest ? count : static_cast<std::size_t>(rest);
    }
    return true;
}

bool BlockReader::ReadAt(int64_t offset, unsigned char* destination, std::size_t count,
                         std::size_t& got, FileError& error) {
    got = 0;
    if (archive_ == nullptr) {
        error.Set(0, "The archive is not open.");
        return false;
    }
    int64_t position = 0;
    std::size_t length = 0;
    if (!Span(offset, count, position, length) || offset > Size()) {
        error.Set(0, "The bytes asked for lie outside its data.");
        return false;
    }
    if (length > 0 && !archive_->ReadExactly(position, destination, length, error)) {
        return false;
    }
    got = length;
    return true;
}

CopyResult BlockReader::CopyTo(CopyOutput& output, std::size_t pieceSize, Progress& progress) {
    if (archive_ == nullptr) {
        CopyResult closed;
        closed.Result = CopyResult::Kind::Source;
        closed.Error.Set(0, "The archive is not open.");
        return closed;
    }
    RangeCopy copy;
    copy.PieceSize = pieceSize;
    return copy.Run(*archive_, range_.Start, Size(), output, progress);
}

} // namespace korvex
