/*
 * Turns a list of block descriptions into the bytes of an archive, in memory or in a file. The
 * setters and Add collect the parts and check them; Build and WriteTo then run the same Emit over
 * a different sink, so both give the same bytes. Emit first works out the position of each part
 * and only then writes, since directory entries point forward to block headers. Overrides change
 * the numbers written but not the positions, which is how damaged archives come about.
 */
#include "ArchiveBuilder.h"

#include "format/ByteOrder.h"

#include <cstdio>
#include <stdexcept>

namespace korvex {

namespace {

// Appends to a string owned by the caller, which must outlive the sink.
class StringSink {
public:
    explicit StringSink(std::string& out) : out_(out) {}
    void Put(const char* bytes, std::size_t count) { out_.append(bytes, count); }
    void Fill(int64_t start, int64_t count) {
        for (int64_t i = 0; i < count; ++i) {
            out_.push_back(static_cast<char>(ArchiveBuilder::PatternByte(start + i)));
        }
    }

private:
    std::string& out_;
};

// Writes to an open file that it does not close. A short write is remembered rather than reported
// at once, so the caller must ask Ok() at the end.
class FileSink {
public:
    explicit FileSink(std::FILE* file) : file_(file) {}
    void Put(const char* bytes, std::size_t count) {
        if (std::fwrite(bytes, 1, count, file_) != count) {
            ok_ = false;
        }
    }
    // Makes the pattern in pieces of at most 1 MiB, so large generated blocks need little memory.
    // For 2.5 MiB the pieces are 1, 1 and 0.5 MiB, and the pattern runs on across them.
    void Fill(int64_t start, int64_t count) {
        std::string chunk;
        const int64_t step = 1 << 20;
        for (int64_t done = 0; done < count; done += step) {
            const int64_t length = std::min(step, count - done);
            chunk.resize(static_cast<std::size_t>(length));
            for (int64_t i = 0; i < length; ++i) {
                chunk[static_cast<std::size_t>(i)] =
                    static_cast<char>(ArchiveBuilder::PatternByte(start + done + i));
            }
            Put(chunk.data(), chunk.size());
        }
    }
    bool Ok() const { return ok_; }

private:
    std::FILE* file_;
    bool ok_ = true;
};

void PutInt32(std::string& bytes, int32_t value) {
    unsigned char raw[4];
    WriteInt32LE(raw, value);
    bytes.append(reinterpret_cast<const char*>(raw), 4);
}

// Data wins over generatedSize when both are set. Emit chooses in the same way when it writes; if
// the two differed, the computed offsets would no longer fit the bytes.
int64_t DataSize(const ArchiveBuilder::Block& block) {
    return block.data.empty() ? block.generatedSize : static_cast<int64_t>(block.data.size());
}

} // namespace

ArchiveBuilder& ArchiveBuilder::Signature(const std::string& first8Bytes) {
    signature_ = first8Bytes;
    // Cuts or pads to exactly 8 bytes, because the offsets that follow count on a fixed header
    // size.
    signature_.resize(8, '\0');
    return *this;
}

ArchiveBuilder& ArchiveBuilder::BlockCount(int32_t count) {
    blockCount_ = count;
    return *this;
}

ArchiveBuilder& ArchiveBuilder::HeaderFields(const std::string& bytes) {
    headerFields_ = bytes;
    headerFields_->resize(25, '\0');
    return *this;
}

ArchiveBuilder& ArchiveBuilder::AfterDirectory(const std::string& bytes) {
    afterDirectory_ = bytes;
    return *this;
}

ArchiveBuilder& ArchiveBuilder::Add(Block block) {
    if (block.name.size() > 32) {
        throw std::invalid_argument("a block name has at most 32 bytes");
    }
    // With L = 8 the entry takes 12 bytes, just enough for L, the 4-byte field and O, and has no
    // room for a name.
    if (block.entryLength < 8) {
        throw std::invalid_argument("an entry holds at least L, a field and O");
    }
    // With n = 8 the header takes 12 bytes: one for n, seven for the field and four for E.
    if (block.headerLength < 8) {
        throw std::invalid_argument("the builder needs n >= 8 to hold E before the data");
    }
    blocks_.push_back(std::move(block));
    return *this;
}

ArchiveBuilder& ArchiveBuilder::Add(const std::string& name, const std::string& data) {
    Block block;
    block.name = name;
    block.data = data;
    return Add(std::move(block));
}

// Works in two passes over the blocks. A caller's layout is reset first, so nothing from an
// earlier build stays in it.
template <typename Sink>
void ArchiveBuilder::Emit(Sink& sink, Layout* layout) const {
    Layout local;
    Layout& where = layout != nullptr ? *layout : local;
    where = Layout{};

    // The header comes to 37 bytes: 8 of signature, 4 of block count and 25 of other fields (16 +
    // 4 + 5 in the fixed text).
    std::string header = signature_;
    PutInt32(header, blockCount_.value_or(static_cast<int32_t>(blocks_.size())));
    if (headerFields_) {
        header += *headerFields_;
    } else {
        header.append("korvex test data", 16);
        // The length is given because the literal is all zero bytes; without it nothing would be
        // appended.
        header.append("\0\0\0\0", 4);
        header.append("\0\0\0\0\0", 5);
    }

    int64_t position = static_cast<int64_t>(header.size());
    for (const Block& block : blocks_) {
        where.entryOffsets.push_back(position);
        // Uses the real entryLength, not lengthOverride. Two default blocks have entries at 37 and
        // 81, and the first block header follows at 125, its data at 189.
        position += 4 + block.entryLength;
    }
    position += static_cast<int64_t>(afterDirectory_.size());
    for (const Block& block : blocks_) {
        where.headerOffsets.push_back(position);
        where.dataStarts.push_back(position + block.headerLength + 4);
        position += block.headerLength + 4 + DataSize(block);
        where.dataEnds.push_back(position);
        position += static_cast<int64_t>(block.gapAfter.size());
    }
    where.size = position;

    sink.Put(header.data(), header.size());
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        const Block& block = blocks_[i];
        std::string entry;
        PutInt32(entry, block.lengthOverride.value_or(block.entryLength));
        if (block.entryField) {
            std::string field = *block.entryField;
            field.resize(4, '\0');
            entry += field;
        } else {
            entry.append("ENTR", 4);
        }
        PutInt32(entry,
                 block.offsetOverride.value_or(static_cast<int32_t>(where.headerOffsets[i])));
        entry.append(block.name);
        // A name of 32 bytes fills the field and gets no zero byte. With the default L of 40 it
        // just fits: 12 + 32 = 44 bytes.
        if (block.name.size() < 32) {
            entry.push_back('\0');
        }
        if (block.entryTail) {
            entry += *block.entryTail;
        }
        // The entry takes exactly 4 + L bytes on disk: a shorter entry cuts
        // its name field, a longer one is padded.
        entry.resize(static_cast<std::size_t>(block.entryLength) + 4, '\0');
        sink.Put(entry.data(), entry.size());
    }
    sink.Put(afterDirectory_.data(), afterDirectory_.size());
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        const Block& block = blocks_[i];
        std::string blockHeader;
        blockHeader.push_back(static_cast<char>(block.headerLength));
        if (block.headerField) {
            std::string field = *block.headerField;
            field.resize(7, '\0');
            blockHeader += field;
        } else {
            blockHeader.append("BLKHEAD", 7);
        }
        // E is the absolute position where the block's data ends, unless it is overridden.
        PutInt32(blockHeader, block.endOverride.value_or(static_cast<int32_t>(where.dataEnds[i])));
        if (block.headerTail) {
            blockHeader += *block.headerTail;
        }
        // Fills the rest up to n + 4 bytes with a visible non-zero byte, or cuts a tail that is
        // too long.
        blockHeader.resize(static_cast<std::size_t>(block.headerLength) + 4, '\x5A');
        sink.Put(blockHeader.data(), blockHeader.size());
        if (!block.data.empty()) {
            sink.Put(block.data.data(), block.data.size());
        } else {
            sink.Fill(0, block.generatedSize);
        }
        sink.Put(block.gapAfter.data(), block.gapAfter.size());
    }
}

std::string ArchiveBuilder::Build(Layout* layout) const {
    std::string bytes;
    StringSink sink(bytes);
    Emit(sink, layout);
    return bytes;
}

// The file is closed even after a failed write, and the result of fclose counts, because buffered
// bytes may fail only then. On failure a partial file can remain.
bool ArchiveBuilder::WriteTo(const std::string& path, Layout* layout) const {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    FileSink sink(file);
    Emit(sink, layout);
    const bool closed = std::fclose(file) == 0;
    return sink.Ok() && closed;
}

} // namespace korvex
