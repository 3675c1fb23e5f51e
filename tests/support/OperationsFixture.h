#pragma once

#include "format/BlockTables.h"
#include "operations/load/LoadDirectory.h"

#include "ArchiveBuilder.h"
#include "FakeScreen.h"
#include "FileBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace korvex::test {

// An archive written by the builder, a fake screen and the block tables, with
// a check that no operation leaves a file descriptor open.
class OperationsFixture : public ::testing::Test {
protected:
    void SetUp() override { descriptorsBefore = OpenDescriptorCount(); }
    void TearDown() override {
        EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore) << "a file was left open";
    }

    // Writes the builder's archive to archivePath and loads it; the load's
    // calls are then forgotten so a test sees only its own operation's.
    void WriteAndLoad(const ArchiveBuilder& builder) {
        ASSERT_TRUE(builder.WriteTo(archivePath, &layout));
        screen.LoadAndLog(archivePath, tables);
        ASSERT_EQ(screen.log.size(), 1u);
        ASSERT_EQ(screen.log[0].rfind("--- File info loaded ---", 0), 0u) << screen.log[0];
        screen = FakeScreen{};
    }

    std::string Bytes(const std::string& path) { return ReadFile(path).value_or("<missing>"); }

    TempDir dir;
    std::string archivePath = dir.File("game.cfs");
    ArchiveBuilder::Layout layout;
    BlockTables tables;
    FakeScreen screen;
    int descriptorsBefore = 0;
};

} // namespace korvex::test
