/*
 * Decodes a fixed-size directory record into its fields and cuts the stored name at its first zero
 * byte.
 */
#include "format/DirEntry.h"

#include "format/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace korvex {

DirEntry DirEntry::Decode(const unsigned char* bytes) {
    DirEntry entry;
    entry.Length = ReadInt32LE(bytes + 0);
    std::copy_n(bytes + 4, entry.Field4.size(), entry.Field4.begin());
    entry.Offset = ReadInt32LE(bytes + 8);
    std::copy_n(bytes + 12, NameSize, reinterpret_cast<unsigned char*>(entry.Name.data()));
    return entry;
}

std::string_view DirEntry::CutName() const {
    const void* zero = std::memchr(Name.data(), '\0', Name.size());
    const std::size_t length =
        zero == nullptr ? Name.size()
                        : static_cast<std::size_t>(static_cast<const char*>(zero) - Name.data());
    // The view points into this entry's own Name, so it must not be used after the entry is gone
    // or overwritten.
    return std::string_view(Name.data(), length);
}

} // namespace korvex
