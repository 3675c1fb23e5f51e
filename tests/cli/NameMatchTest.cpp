#include "CliProcess.h"

#include "format/Cp1252Utf8.h"

#include "ArchiveBuilder.h"
#include "NameMatchTable.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace korvex::test {
namespace {

// The shared table of patterns and names through korvex-cli list: each
// group's names as one archive, its pattern as the BLOCK argument (with -i
// for the cases without regard to case), the blocks listed read back from
// --jsonl. A BLOCK argument that begins with [ and ends with ] is read by the
// option parser (CLI11) as a list of values in brackets, so such a pattern
// goes with --name, which takes its value as it is.
TEST(CliNameMatchTest, ListChoosesTheBlocksOfTheSharedTable) {
    TempDir dir;
    int index = 0;
    for (const NameMatchGroup& group : NameMatchGroups()) {
        SCOPED_TRACE(group.pattern + (group.ignoreCase ? " with -i" : ""));
        ArchiveBuilder builder;
        for (const std::string& name : group.names) {
            builder.Add(name, "x");
        }
        const std::string archive = dir.File("names" + std::to_string(index++) + ".cfs");
        ASSERT_TRUE(builder.WriteTo(archive));
        const bool bracketed = group.pattern.front() == '[' && group.pattern.back() == ']';
        std::vector<std::string> arguments = {"list", archive, "--jsonl"};
        if (bracketed) {
            arguments.push_back("--name");
        }
        arguments.push_back(group.pattern);
        if (group.ignoreCase) {
            arguments.push_back("-i");
        }
        const CliProcess::Result run = Cli(arguments);
        std::vector<int> listed;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) {
            const nlohmann::json block = nlohmann::json::parse(line);
            const int row = block["block"].get<int>() - 1;
            listed.push_back(row);
            ASSERT_GE(row, 0);
            ASSERT_LT(row, static_cast<int>(group.names.size()));
            EXPECT_EQ(block["name"], Cp1252ToUtf8(group.names[static_cast<std::size_t>(row)]));
        }
        EXPECT_EQ(listed, group.chosen);
        if (group.chosen.empty()) {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "korvex-cli: no block is named \"" + group.pattern + "\"\n");
        } else {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
        }
    }
}

} // namespace
} // namespace korvex::test
