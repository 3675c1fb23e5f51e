#include "format/BlockHeader.h"

#include "format/ByteOrder.h"

#include <algorithm>

namespace korvex {

BlockHeader BlockHeader::Decode(const unsigned char* bytes) {
    BlockHeader header;
    header.HeaderLength = bytes[0];
    std::copy_n(bytes + 1, header.Field1.size(), header.Field1.begin());
    header.End = ReadInt32LE(bytes + 8);
    std::copy_n(bytes + 12, header.Field12.size(), header.Field12.begin());
    std::copy_n(bytes + 28, header.Field28.size(), header.Field28.begin());
    std::copy_n(bytes + 60, header.Field60.size(), header.Field60.begin());
    return header;
}

} // namespace korvex
