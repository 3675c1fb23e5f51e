#pragma once

#include <string>
#include <utility>
#include <vector>

namespace korvex::test {

// The archive seeds of the fuzz targets, by name: archives of the builder,
// plain and odd, and one cut short. The round-trip tests run over them too.
std::vector<std::pair<std::string, std::string>> ArchiveSeeds();

} // namespace korvex::test
