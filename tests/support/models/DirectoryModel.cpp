#include "DirectoryModel.h"

#include <limits>

namespace korvex::test {

namespace {

constexpr int64_t DirectoryStart = 37;
constexpr int64_t NameAt = 12;
constexpr int64_t NameSize = 32;

bool InInt32(int64_t value) {
    return value >= std::numeric_limits<int32_t>::min() &&
           value <= std::numeric_limits<int32_t>::max();
}

// The byte at offset, or zero past the end.
unsigned char ByteAt(std::string_view bytes, int64_t offset) {
    return offset >= 0 && offset < static_cast<int64_t>(bytes.size())
               ? static_cast<unsigned char>(bytes[static_cast<std::size_t>(offset)])
               : 0;
}

int32_t Int32At(std::string_view bytes, int64_t offset) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value |= static_cast<uint32_t>(ByteAt(bytes, offset + i)) << (8 * i);
    }
    return static_cast<int32_t>(value);
}

} // namespace

DirectoryModel DirectoryModel::Of(std::string_view archive) {
    DirectoryModel model;
    const auto fileSize = static_cast<int64_t>(archive.size());
    if (fileSize == 0) {
        return model;
    }
    model.blockCount_ = Int32At(archive, 8);
    if (model.blockCount_ < 1) {
        return model;
    }
    int64_t position = DirectoryStart;
    for (int32_t number = 1; number <= model.blockCount_; ++number) {
        if (position >= fileSize) {
            return model;
        }
        const int64_t length = Int32At(archive, position);
        const int64_t offset = Int32At(archive, position + 8);
        if (offset < 0 || offset >= fileSize) {
            return model;
        }
        const int64_t step = length + 4;
        const int64_t next = position + step;
        // The next position must stay inside 32 bits for every entry; only
        // an entry with another one behind it must also move forward.
        if (!InInt32(step) || !InInt32(next) || (step <= 0 && number < model.blockCount_)) {
            return model;
        }
        const int64_t start = offset + ByteAt(archive, offset) + 4;
        const int64_t end = Int32At(archive, offset + 8);
        if (!InInt32(start) || !InInt32(end - start)) {
            return model;
        }
        Block block;
        block.number = number;
        for (int64_t i = 0; i < NameSize; ++i) {
            const unsigned char c = ByteAt(archive, position + NameAt + i);
            if (c == 0) {
                break;
            }
            block.name.push_back(static_cast<char>(c));
        }
        block.start = static_cast<int32_t>(start);
        block.end = static_cast<int32_t>(end);
        block.size = static_cast<int32_t>(end - start);
        model.blocks_.push_back(std::move(block));
        position = next;
    }
    model.listed_ = true;
    return model;
}

} // namespace korvex::test
