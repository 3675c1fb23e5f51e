#include "format/ArchiveHeader.h"

#include "format/ByteOrder.h"

#include <algorithm>

namespace korvex {

ArchiveHeader ArchiveHeader::Decode(const unsigned char* bytes) {
    ArchiveHeader header;
    std::copy_n(bytes + 0, header.Field0.size(), header.Field0.begin());
    std::copy_n(bytes + 4, header.Field4.size(), header.Field4.begin());
    header.BlockCount = ReadInt32LE(bytes + 8);
    std::copy_n(bytes + 12, header.Field12.size(), header.Field12.begin());
    std::copy_n(bytes + 28, header.Field28.size(), header.Field28.begin());
    std::copy_n(bytes + 32, header.Field32.size(), header.Field32.begin());
    return header;
}

} // namespace korvex
