// No operation waits on a FIFO, a device or a socket, whether it stands where
// the archive or where the output should be. Each case runs in a child
// process under a timeout, so one that would block fails instead of hanging.

#include "OperationsFixture.h"

#include "SpecialFile.h"
#include "TimedChild.h"

#include "operations/LogEntry.h"
#include "operations/extract/ExtractBlock.h"
#include "viewing/ViewBlockText.h"

#include <filesystem>

namespace korvex::test {
namespace {

namespace fs = std::filesystem;
using Kind = SpecialFile::Kind;

// What the operations say about each kind once it is refused.
std::string Description(Kind kind) {
    switch (kind) {
    case Kind::Fifo:
        return "it is a FIFO, not an ordinary file";
    case Kind::Socket:
        return "it is a socket, not an ordinary file";
    case Kind::Device:
    case Kind::LinkToDevice:
        return "it is a character device, not an ordinary file";
    case Kind::DanglingLink:
        return "No such file or directory";
    }
    return {};
}

class SpecialFiles : public OperationsFixture, public ::testing::WithParamInterface<Kind> {
protected:
    void SetUp() override {
        OperationsFixture::SetUp();
        WriteAndLoad(ArchiveBuilder().Add("a.txt", "alpha").Add("b.spr", std::string(5000, 'b')));
        ASSERT_TRUE(SpecialFile::Make(GetParam(), special)) << SpecialFile::Name(GetParam());
    }

    std::string special = dir.File("special");
};

TEST_P(SpecialFiles, AsTheArchiveFailEveryOperationAtOnce) {
    const std::string output = dir.File("out.bin");
    const std::optional<std::string> log = TimedChild::Run([&] {
        std::string entries;
        FakeScreen loadScreen;
        BlockTables loaded;
        loadScreen.LoadAndLog(special, loaded);
        entries += loadScreen.log.at(0) + "\n";

        // The tables of a good archive, read from the special file.
        BlockTables redirected = tables;
        redirected.ArchivePath = special;
        FakeScreen extractScreen;
        extractScreen.ExtractAndLog(2, output, redirected, 2048);
        entries += extractScreen.log.at(0) + "\n";
        FakeScreen viewScreen;
        std::string text;
        viewScreen.ViewAndLog(1, redirected, text);
        entries += viewScreen.log.at(0) + "\n";
        return entries;
    });
    ASSERT_TRUE(log) << "an operation blocked or died";
    const std::string refused =
        "Cannot open the archive \"" + special + "\": " + Description(GetParam()) + ".";
    EXPECT_EQ(*log, "--- Error --------------\r\n" + refused + "\n--- Error --------------\r\n" +
                        refused + "\r\nBuffer: 2048\n--- Error --------------\r\n" + refused +
                        "\n");
    EXPECT_FALSE(fs::exists(output));
}

TEST_P(SpecialFiles, AsTheOutputAreRefusedAndStayAsTheyWere) {
    const Kind kind = GetParam();
    const auto before = fs::symlink_status(special).type();
    const std::optional<std::string> log = TimedChild::Run([&] {
        screen.ExtractAndLog(2, special, tables, 2048);
        return screen.log.at(0) + "|" + (screen.calls.size() > 2 ? screen.calls[1] : "");
    });
    ASSERT_TRUE(log) << "the extraction blocked or died";
    if (kind == Kind::DanglingLink) {
        // A link to nothing is no special file: it is replaced like any
        // existing name, and nothing is created where it pointed.
        EXPECT_EQ(*log, "--- Done ---------------\r\n" + special + " successfully extracted.|" +
                            "ShowProgress");
        EXPECT_FALSE(fs::is_symlink(special));
        EXPECT_EQ(Bytes(special), std::string(5000, 'b'));
        EXPECT_FALSE(fs::exists(special + ".nowhere")) << "the link's target is never created";
        return;
    }
    EXPECT_EQ(*log, "--- Error --------------\r\nCannot create the output file \"" + special +
                        "\": " + Description(kind) + ".\r\nBuffer: 2048|")
        << "refused before the progress window is shown";
    EXPECT_EQ(fs::symlink_status(special).type(), before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialFiles, ::testing::ValuesIn(SpecialFile::All()),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             return SpecialFile::Name(info.param);
                         });

} // namespace
} // namespace korvex::test
