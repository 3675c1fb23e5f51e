#pragma once

#include <QString>

#include <cstdint>

namespace korvex {

// The size text of the block list: bytes up to 1024, then kb up to 1024 kb,
// then mb, each step kept to four decimal places and shown to two, halves
// going to the even neighbour, in the locale's decimal notation.
QString FormatSize(int32_t size);

} // namespace korvex
