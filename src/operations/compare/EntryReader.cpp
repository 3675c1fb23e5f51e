/*
 * Streams an entry's bytes in pieces to a callback, which either feeds a hash or appends to a
 * string. Each hides whether the bytes come from a block or a file. The buffer and the open
 * archive are kept from one entry to the next, so a reader serves one thread at a time.
 */
#include "operations/compare/EntryReader.h"

#include "format/BlockReader.h"

#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace korvex {

// Pieces may already have been delivered when this returns false, so a caller must discard what it
// gathered.
template <typename Piece>
bool EntryReader::Each(const DiffEntry& entry, Piece piece, std::string& error) {
    if (!buffer_ && !buffer_.Allocate(PieceSize)) {
        error = "There is not enough memory for a piece buffer of " + std::to_string(PieceSize) +
                " bytes.";
        return false;
    }
    if (!side_.IsFolder) {
        FileError failure;
        // Opened at the first block and kept open for later ones; a folder's side never gets here.
        if (!archive_.IsOpen() && !archive_.Open(side_.Location, failure)) {
            error = failure.Text;
            return false;
        }
        BlockReader reader;
        if (!reader.Locate(*side_.Tables, entry.Block, failure)) {
            error = failure.Text;
            return false;
        }
        if (!reader.Attach(archive_, failure)) {
            error = BlockReader::Failure(entry.Block, failure.Text);
            return false;
        }
        const int64_t size = reader.Size();
        // A block of 2,500,000 bytes comes as two pieces of 1,048,576 and one of 402,848. An empty
        // block calls piece not at all, which leaves a digest of no input.
        for (int64_t at = 0; at < size;) {
            const auto count = static_cast<int32_t>(std::min<int64_t>(PieceSize, size - at));
            std::size_t got = 0;
            if (!reader.ReadAt(at, buffer_.Data(), static_cast<std::size_t>(count), got, failure)) {
                error = BlockReader::Failure(entry.Block, failure.Text);
                return false;
            }
            piece(buffer_.Data(), static_cast<std::size_t>(count));
            at += count;
        }
        return true;
    }
    const std::string path = side_.Location + "/" + entry.FileName;
    // The name may have changed hands since the folder was listed: O_NOFOLLOW makes the open fail
    // on a link, and O_NONBLOCK keeps it from waiting on a pipe that has no writer.
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (file < 0) {
        error = "Cannot open \"" + path + "\": " + std::strerror(errno) + ".";
        return false;
    }
    int64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(file, buffer_.Data(), PieceSize);
        // A signal interrupted the read before any data came, so it is simply repeated.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            // The message is built before close, which may overwrite errno.
            error = "Cannot read \"" + path + "\": " + std::strerror(errno) + ".";
            ::close(file);
            return false;
        }
        if (got == 0) {
            break;
        }
        total += got;
        piece(buffer_.Data(), static_cast<std::size_t>(got));
    }
    ::close(file);
    // The pair was chosen for hashing by the size found at listing, so a different length now
    // makes the hash useless for it.
    if (total != std::max<int32_t>(entry.Size, 0)) {
        error = "The file \"" + path + "\" changed while it was being read.";
        return false;
    }
    return true;
}

bool EntryReader::Digest(const DiffEntry& entry, EntryDigest& digest, std::string& error) {
    // Owning the state this way frees it on each return below.
    std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(),
                                                                   &XXH3_freeState);
    if (!state) {
        error = "There is not enough memory for a hash.";
        return false;
    }
    XXH3_128bits_reset(state.get());
    if (!Each(
            entry,
            [&](const unsigned char* data, std::size_t size) {
                XXH3_128bits_update(state.get(), data, size);
            },
            error)) {
        return false;
    }
    // The caller's digest is written only after the whole entry was read.
    const XXH128_hash_t hash = XXH3_128bits_digest(state.get());
    digest.High = hash.high64;
    digest.Low = hash.low64;
    return true;
}

bool EntryReader::ReadAll(const DiffEntry& entry, std::string& bytes, std::string& error) {
    bytes.clear();
    return Each(
        entry,
        [&](const unsigned char* data, std::size_t size) {
            bytes.append(reinterpret_cast<const char*>(data), size);
        },
        error);
}

} // namespace korvex
