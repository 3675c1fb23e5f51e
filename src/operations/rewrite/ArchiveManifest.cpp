/*
 * Takes an archive apart into everything but its blocks' data, and turns such a description back
 * into a rewrite. Describe checks the layout first in directory order, then in file order, and
 * copies the bytes around the data. Plan lays those bytes out again at their old positions, with a
 * hole for each block's old data, checks that they meet the recorded offsets and size, and gives
 * RewritePlan::Make the files as replacements for the holes.
 */
#include "operations/rewrite/ArchiveManifest.h"

#include "format/ArchiveHeader.h"
#include "format/BlockHeader.h"
#include "format/ByteOrder.h"
#include "format/DirEntry.h"

#include <algorithm>
#include <numeric>

namespace korvex {

namespace {

// Reads the range from from up to, not including, to. The caller makes sure that to is not before
// from, as the difference is cast to an unsigned size. A short read fails, so on success bytes
// holds the whole range.
bool ReadRun(PosixFile& archive, int64_t from, int64_t to, std::string& bytes, std::string& error) {
    bytes.assign(static_cast<std::size_t>(to - from), '\0');
    std::size_t got = 0;
    FileError failure;
    if (!archive.ReadAt(from, reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), got,
                        failure)) {
        error = failure.Text;
        return false;
    }
    if (got != bytes.size()) {
        error = "the archive ended early";
        return false;
    }
    return true;
}

std::string BlockWord(int32_t number) {
    return "block " + std::to_string(number);
}

// Blocks in the order of their headers in the file.
std::vector<std::size_t> FileOrder(const std::vector<int32_t>& offsets) {
    // Sorts indices rather than offsets: offsets 300, 100, 200 give the order 1, 2, 0. Blocks with
    // equal offsets keep their directory order.
    std::vector<std::size_t> order(offsets.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return offsets[a] < offsets[b]; });
    return order;
}

} // namespace

bool ArchiveManifest::Describe(const BlockTables& tables, PosixFile& archive,
                               ArchiveManifest& manifest, std::string& error) {
    // Drops whatever the caller's manifest held. After a false return it may be partly filled.
    manifest = ArchiveManifest{};
    const int64_t size = archive.Size();
    manifest.ArchiveSize = size;
    const std::vector<BlockPlace> places = RewritePlan::PlacesOf(tables);
    const std::string refusal = "The archive cannot be described by a manifest: ";
    if (places.empty()) {
        error = refusal + "it lists no block.";
        return false;
    }

    if (!ReadRun(archive, 0, std::min<int64_t>(size, ArchiveHeader::RecordSize),
                 manifest.HeaderBytes, error)) {
        return false;
    }
    int64_t directoryEnd = ArchiveHeader::DirectoryStart;
    std::vector<int32_t> offsets;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const BlockPlace& place = places[i];
        const auto number = static_cast<int32_t>(i + 1);
        // Checked before the end is worked out, so that the entry's range below is at least four
        // bytes long and never runs backwards.
        if (place.EntryLength < 0) {
            error = refusal + BlockWord(number) + "'s directory entry has a negative length.";
            return false;
        }
        // The four extra bytes are the length field L itself: an entry at 37 with L = 40 ends at
        // 81. After the loop this holds the end of the last entry.
        directoryEnd = place.EntryOffset + place.EntryLength + 4;
        if (directoryEnd > size) {
            error =
                refusal + BlockWord(number) + "'s directory entry runs past the end of the file.";
            return false;
        }
        // E takes bytes 8 to 11 of a header that is n + 4 bytes long, so n = 8 is the least that
        // holds it.
        if (place.HeaderLength < 8) {
            error = refusal + BlockWord(number) + "'s header is too short to hold its end offset.";
            return false;
        }
        ArchiveManifest::Block block;
        block.Number = number;
        block.Name = place.Name;
        block.HeaderOffset = place.HeaderOffset;
        block.Size = static_cast<int32_t>(place.End - place.Start());
        if (!ReadRun(archive, place.EntryOffset, directoryEnd, block.Entry, error)) {
            return false;
        }
        manifest.Blocks.push_back(std::move(block));
        offsets.push_back(place.HeaderOffset);
    }

    const std::vector<std::size_t> order = FileOrder(offsets);
    // The last entry's O field lies before the blocks even when the entry
    // is shorter than that.
    int64_t previousEnd = std::max(directoryEnd, places.back().EntryOffset + 12);
    // In file order one running end is enough to find overlaps: if one block ends at 900 and the
    // next header is at 800, the archive is refused.
    for (std::size_t k = 0; k < order.size(); ++k) {
        const BlockPlace& place = places[order[k]];
        const auto number = static_cast<int32_t>(order[k] + 1);
        if (place.HeaderOffset < previousEnd) {
            error = refusal + BlockWord(number) +
                    (k == 0 ? " lies inside the directory." : " overlaps another block.");
            return false;
        }
        if (place.ExtentEnd() > size) {
            error = refusal + BlockWord(number) + " runs past the end of the file.";
            return false;
        }
        previousEnd = place.ExtentEnd();
    }

    const int64_t firstBlock =
        order.empty() ? size : static_cast<int64_t>(places[order.front()].HeaderOffset);
    // The loop above has placed the first header at or after directoryEnd, so this range cannot be
    // negative.
    if (!ReadRun(archive, directoryEnd, firstBlock, manifest.AfterDirectory, error)) {
        return false;
    }
    for (std::size_t k = 0; k < order.size(); ++k) {
        const BlockPlace& place = places[order[k]];
        // The last block in the file has no next header; its Following takes the rest of the file,
        // so trailing bytes are kept.
        const int64_t next =
            k + 1 < order.size() ? static_cast<int64_t>(places[order[k + 1]].HeaderOffset) : size;
        // k counts in file order while Blocks stays in directory order, hence the step through
        // order.
        ArchiveManifest::Block& block = manifest.Blocks[order[k]];
        if (!ReadRun(archive, place.HeaderOffset, place.Start(), block.Header, error) ||
            !ReadRun(archive, place.ExtentEnd(), next, block.Following, error)) {
            return false;
        }
    }
    return true;
}

// Wraps each file as one piece of its present size. The pieces keep pointers, so the files must
// stay open while the plan is used.
bool ArchiveManifest::Plan(const std::vector<PosixFile*>& files, RewritePlan& plan,
                           std::vector<std::string>& names, std::string& error) const {
    std::vector<ArchivePiece> contents;
    contents.reserve(files.size());
    for (PosixFile* file : files) {
        contents.push_back(ArchivePiece::FromFile(*file, 0, file->Size()));
    }
    return Plan(contents, plan, names, error);
}

// Facts the manifest holds twice are compared before the plan is made: an entry's size with its L,
// a header's size with its n, Size with E, and HeaderOffset with both O and the running position.
// files and Blocks are matched by index.
bool ArchiveManifest::Plan(const std::vector<ArchivePiece>& files, RewritePlan& plan,
                           std::vector<std::string>& names, std::string& error) const {
    const std::string refusal = "The manifest does not hold together: ";
    if (files.size() != Blocks.size()) {
        error = refusal + "a file is missing.";
        return false;
    }
    if (Blocks.empty()) {
        error = refusal + "it lists no block.";
        return false;
    }
    std::vector<ArchivePiece> content;
    content.push_back(ArchivePiece::FromBytes(HeaderBytes));
    std::string directory;
    std::vector<BlockPlace> places;
    // The old archive's offset at which the next piece lands; it must grow with every piece added.
    int64_t position = static_cast<int64_t>(HeaderBytes.size());
    if (position != ArchiveHeader::DirectoryStart) {
        error = refusal + "the archive header is not 37 bytes long.";
        return false;
    }
    for (const Block& block : Blocks) {
        const std::string what = refusal + BlockWord(block.Number);
        // Makes the reads below stay inside the strings: L needs four bytes, and E ends at byte 12
        // of the header.
        if (block.Entry.size() < 4 || block.Header.size() < 12) {
            error = what + "'s records are too short.";
            return false;
        }
        const auto* entry = reinterpret_cast<const unsigned char*>(block.Entry.data());
        const auto* header = reinterpret_cast<const unsigned char*>(block.Header.data());
        BlockPlace place;
        place.EntryOffset = position;
        place.EntryLength = ReadInt32LE(entry);
        place.HeaderOffset = block.HeaderOffset;
        // n is a single byte, so a header has at most 255 + 4 = 259 bytes.
        place.HeaderLength = header[0];
        place.End = ReadInt32LE(header + 8);
        // Widened before the addition, so a huge L cannot overflow. A negative L fails too: -1
        // gives 3, and Entry has at least 4 bytes.
        if (static_cast<int64_t>(block.Entry.size()) !=
            static_cast<int64_t>(place.EntryLength) + 4) {
            error = what + "'s entry does not have the length its L gives.";
            return false;
        }
        if (block.Header.size() != static_cast<std::size_t>(place.HeaderLength) + 4) {
            error = what + "'s header does not have the length its n gives.";
            return false;
        }
        // A header at 200 with n = 30 puts the data at 234; with E = 1234, Size must be 1000.
        if (place.End - place.Start() != block.Size) {
            error = what + "'s size does not match its header's end offset.";
            return false;
        }
        directory += block.Entry;
        position += static_cast<int64_t>(block.Entry.size());
        places.push_back(std::move(place));
    }
    content.push_back(ArchivePiece::FromBytes(std::move(directory)));
    content.push_back(ArchivePiece::FromBytes(AfterDirectory));
    position += static_cast<int64_t>(AfterDirectory.size());

    std::vector<int32_t> offsets;
    for (const BlockPlace& place : places) {
        offsets.push_back(place.HeaderOffset);
    }
    std::vector<RewritePlan::Replacement> replacements;
    for (const std::size_t index : FileOrder(offsets)) {
        const Block& block = Blocks[index];
        const BlockPlace& place = places[index];
        // Catches a gap or an overlap left by any earlier part, since position is the sum of all
        // their lengths.
        if (place.HeaderOffset != position) {
            error = refusal + BlockWord(block.Number) + "'s header would land at offset " +
                    std::to_string(position) + ", not at " + std::to_string(place.HeaderOffset) +
                    ".";
            return false;
        }
        content.push_back(ArchivePiece::FromBytes(block.Header));
        position += static_cast<int64_t>(block.Header.size());
        // The hole has the old size, not the new file's, so later headers are still checked
        // against their old offsets. A negative size gets neither hole nor replacement, which
        // leaves no place for data.
        if (block.Size >= 0) {
            content.push_back(ArchivePiece::MakeHole(block.Size));
            position += block.Size;
            replacements.push_back({block.Number, files[index]});
        } else if (files[index].Length != 0) {
            error = BlockWord(block.Number) +
                    " has a negative size in the archive, so its file must stay empty.";
            return false;
        }
        content.push_back(ArchivePiece::FromBytes(block.Following));
        position += static_cast<int64_t>(block.Following.size());
    }
    // The last header check says nothing of what follows that header; this one covers the last
    // block's data and Following.
    if (position != ArchiveSize) {
        error = refusal + "its parts make " + std::to_string(position) + " bytes, not " +
                std::to_string(ArchiveSize) + ".";
        return false;
    }
    // Every entry's O as the directory bytes hold it.
    std::string all;
    // Joins pieces only until the last entry's O is covered, with holes as zeros to keep positions
    // right. The directory alone would not do: an entry with L = 4 has 8 bytes, so its O at bytes
    // 8 to 11 lies in whatever comes next.
    for (const ArchivePiece& piece : content) {
        if (piece.Type == ArchivePiece::Kind::Bytes) {
            all += piece.Bytes;
        } else {
            all.append(static_cast<std::size_t>(piece.Length), '\0');
        }
        if (static_cast<int64_t>(all.size()) > places.back().EntryOffset + 12) {
            break;
        }
    }
    // Pads with zeros when the pieces end before that field, so that the reads below stay inside
    // all.
    all.resize(std::max<std::size_t>(all.size(), places.back().EntryOffset + 12), '\0');
    for (std::size_t i = 0; i < places.size(); ++i) {
        const auto* field =
            reinterpret_cast<const unsigned char*>(all.data() + places[i].EntryOffset + 8);
        if (ReadInt32LE(field) != places[i].HeaderOffset) {
            error = refusal + BlockWord(Blocks[i].Number) +
                    "'s entry points elsewhere than its header.";
            return false;
        }
    }

    if (!RewritePlan::Make(places, content, replacements, plan, error)) {
        return false;
    }
    names.clear();
    for (const BlockPlace& place : places) {
        std::string record;
        // The directory lies before every hole, so entries keep their offsets in the new archive.
        // Names are decoded from the planned bytes, not taken from Block::Name.
        if (!plan.ReadPlanned(place.EntryOffset, DirEntry::RecordSize, record, error)) {
            return false;
        }
        const DirEntry entry =
            DirEntry::Decode(reinterpret_cast<const unsigned char*>(record.data()));
        names.emplace_back(entry.CutName());
    }
    return true;
}

} // namespace korvex
