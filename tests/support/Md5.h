#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvex::test {

// The MD5 digest of bytes in lower-case hexadecimal, as ffmpeg's framemd5
// and md5 muxers print it.
std::string Md5Hex(const void* data, std::size_t size);

} // namespace korvex::test
