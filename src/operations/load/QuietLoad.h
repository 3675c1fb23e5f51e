#pragma once

#include "format/BlockTables.h"

#include <functional>
#include <string>

namespace korvex {

// The directory load without a screen, for operations that read an archive
// as a whole: true when every block was listed; false with the load's own
// description otherwise. cancelled, when given, is asked after every block.
bool QuietLoad(const std::string& path, BlockTables& tables, std::string& error,
               std::function<bool()> cancelled = {});

} // namespace korvex
