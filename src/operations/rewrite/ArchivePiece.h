#pragma once

#include "operations/rewrite/PieceSource.h"

#include "io/PosixFile.h"

#include <cstdint>
#include <string>

namespace korvex {

// One run of bytes of an archive being written: length bytes of an open file
// (or of a file opened again when it is needed, source) from offset, or bytes
// held in memory. A hole stands for bytes that a
// rewrite always replaces and never writes (the old data of a block whose
// file was not kept).
struct ArchivePiece {
    enum class Kind { File, Bytes, Hole };

    Kind Type = Kind::Bytes;
    PosixFile* File = nullptr;           // Kind::File, open all along
    const PieceSource* Source = nullptr; // Kind::File, opened when needed
    int64_t Offset = 0;                  // Kind::File: where the run starts in the file
    int64_t Length = 0;
    std::string Bytes; // Kind::Bytes: exactly Length bytes

    static ArchivePiece FromFile(PosixFile& file, int64_t offset, int64_t length) {
        ArchivePiece piece;
        piece.Type = Kind::File;
        piece.File = &file;
        piece.Offset = offset;
        piece.Length = length;
        return piece;
    }
    static ArchivePiece FromSource(const PieceSource& source, int64_t length) {
        ArchivePiece piece;
        piece.Type = Kind::File;
        piece.Source = &source;
        piece.Length = length;
        return piece;
    }
    static ArchivePiece FromBytes(std::string bytes) {
        ArchivePiece piece;
        piece.Type = Kind::Bytes;
        piece.Length = static_cast<int64_t>(bytes.size());
        piece.Bytes = std::move(bytes);
        return piece;
    }
    static ArchivePiece MakeHole(int64_t length) {
        ArchivePiece piece;
        piece.Type = Kind::Hole;
        piece.Length = length;
        return piece;
    }
};

// The open file of a file piece: the piece's own, or its source opened
// again for as long as this object lives.
class PieceFile {
public:
    // Null with a reason when the source cannot be opened again.
    PosixFile* Open(const ArchivePiece& piece, FileError& reason) {
        if (piece.File != nullptr) {
            return piece.File;
        }
        if (piece.Source == nullptr || !piece.Source->Reopen(reopened_, reason)) {
            if (piece.Source == nullptr) {
                reason.Set(0, "the plan left a file piece without a file");
            }
            return nullptr;
        }
        return &reopened_;
    }

private:
    PosixFile reopened_;
};

// A 32-bit little-endian value written over the four bytes at position of the
// new archive: a moved offset.
struct FieldPatch {
    int64_t Position = 0;
    int32_t Value = 0;
};

} // namespace korvex
