#include "ArchiveBuilder.h"
#include "BufferNumberModel.h"
#include "FileBytes.h"
#include "SettingsAudit.h"
#include "TempDir.h"

#include "settings/ReadINI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvex::test {
namespace {

struct FuzzInput {
    const char* name;
    const char* hex;
};

void PrintTo(const FuzzInput& c, std::ostream* os) {
    *os << c.name;
}

std::string FromHex(const char* hex) {
    std::string bytes;
    const std::string text(hex);
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

class SettingsFuzzRegression : public ::testing::TestWithParam<FuzzInput> {
protected:
    TempDir dir;
    std::string path = SettingsPath(dir.Path());
};

// The checks of the settings fuzz target: the read's outcome, and the whole
// input read as one "buffer" value.
TEST_P(SettingsFuzzRegression, HoldsToEveryRule) {
    const std::string bytes = FromHex(GetParam().hex);
    ASSERT_TRUE(WriteFile(path, bytes));
    const SettingsAudit audit = SettingsAudit::Of(path, dir.Path());
    EXPECT_TRUE(audit.Faults().empty()) << audit.Report();
    EXPECT_EQ(BufferNumberModel::Disagreement(bytes), "");
}

// Inputs the settings fuzz target stopped on, minimized.
INSTANTIATE_TEST_SUITE_P(
    Found, SettingsFuzzRegression,
    ::testing::Values(
        // A 1, 310 zeros with a blank among them, and "e-1": about 1e309, more
        // than a double holds, was read as 0 because its exponent is negative.
        FuzzInput{"HugeMantissaWithANegativeExponent",
                  "31303030303030303030303030303030303030303030303030303030303030303030303030303030"
                  "30303030303030303030303030303030303030303030303030303030303030303030303030303030"
                  "30303030303030303030303030303030303030303030303030303030303030203030303030303030"
                  "30303030303030303030303030303030303030303030303030303030303030303030303030303030"
                  "30303030303030303030303030303030303030303030303030303030303030303030303030303030"
                  "30303030303030303030303030303030303030303030303030303030303030303030303030303030"
                  "30303030303030303030303030303030303030303030303030303030303030303030303030303030"
                  "3030303030303030303030303030303030303030303030303030303030303030652d310d0a"},
        // "0." and 323 zeros before a 1: about 1e-324, too small for a double,
        // was refused as out of range because it has no negative exponent.
        FuzzInput{"TinyFractionWithoutAnExponent",
                  "302e3030303030303030303030303030303030303030303030303030303030303030303030303030"
                  "30303030303030303030303030303030303030303030303030303030303030303030303030303030"
                  "30303030303030303030303030303030303030303030303030303030303030303030303030303030"
                  "30303030303030303030303030303030303030303030303030303030303030303030303030303030"
                  "30303030303030303030303030303030303030303030303030303030303030303030303030303030"
                  "30303030303030303030303030303030303030303030303030303030303030303030303030303030"
                  "30303030303030303030303030303030303030303030303030303030303030303030303030303030"
                  "30303030303030303030303030303030303030303030303030303030303030303030303030303030"
                  "3030303030310d0a"}),
    [](const ::testing::TestParamInfo<FuzzInput>& info) { return info.param.name; });

} // namespace
} // namespace korvex::test
