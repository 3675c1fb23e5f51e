// korvex-cli and korvex-cli-media: the commands that decode are handed to
// the media program, and korvex-cli itself loads no FFmpeg library.
#include "CliProcess.h"

#include "ArchiveBuilder.h"
#include "TempDir.h"

#include "cli/MediaProgram.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace korvex::test {
namespace {

using cli::MediaProgram;

// What a shell command writes to standard output, and its exit status.
std::string Output(const std::string& command, int* status = nullptr) {
    std::string text;
    // Run by the shell, so callers quote their paths. If the pipe cannot be opened, status is left
    // as the caller set it.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return text;
    }
    std::array<char, 4096> buffer;
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        // Appended by count, as the buffer has no terminator and the output may hold zero bytes.
        text.append(buffer.data(), got);
    }
    // Waits for the command to end, and comes after the output has been read to its end so that
    // the command is not cut off while writing. A command ended by a signal has no exit status and
    // gives -1.
    const int ended = ::pclose(pipe);
    if (status != nullptr) {
        *status = WIFEXITED(ended) ? WEXITSTATUS(ended) : -1;
    }
    return text;
}

// The shared libraries a built program names (readelf -d).
std::vector<std::string> Needed(const std::string& program) {
    std::istringstream lines(Output("readelf -d '" + program + "'"));
    std::vector<std::string> needed;
    for (std::string line; std::getline(lines, line);) {
        const auto open = line.find("Shared library: [");
        if (open != std::string::npos) {
            // 17 is the length of "Shared library: [", so "Shared library: [libc.so.6]" yields
            // "libc.so.6".
            const auto start = open + 17;
            needed.push_back(line.substr(start, line.find(']', start) - start));
        }
    }
    return needed;
}

// Compares beginnings, since the names go on with ".so" and a version.
bool NamesFfmpeg(const std::vector<std::string>& libraries) {
    for (const std::string& library : libraries) {
        for (const char* prefix : {"libavcodec", "libavformat", "libavutil", "libswresample",
                                   "libswscale", "libavfilter", "libavdevice"}) {
            if (library.starts_with(prefix)) {
                return true;
            }
        }
    }
    return false;
}

// Needed decides from the words alone, so none of the files named here has to exist. --convert
// counts only for extract and replace, anywhere before a "--"; probe counts only as the command
// itself, even when it just asks for help.
TEST(MediaProgram, TheCommandsThatDecodeAreHandedOver) {
    const struct {
        std::vector<std::string> arguments;
        bool needed;
    } cases[] = {
        {{"probe", "a.cfs"}, true},
        {{"probe", "--help"}, true},
        {{"extract", "a.cfs", "--all", "--convert"}, true},
        {{"extract", "--convert", "a.cfs", "1"}, true},
        {{"replace", "a.cfs", "1", "b.png", "--convert"}, true},
        // A name after "--" is a block's name, not an option.
        {{"extract", "a.cfs", "--", "--convert"}, false},
        {{"extract", "a.cfs", "--all"}, false},
        {{"replace", "a.cfs", "1", "b.bin"}, false},
        {{"list", "probe"}, false},
        {{"cat", "a.cfs", "--convert"}, false},
        {{"--generate", "bash-completion"}, false},
        {{"--version"}, false},
        {{"--", "probe"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& argument : c.arguments) {
            line += " " + argument;
        }
        SCOPED_TRACE(line);
        EXPECT_EQ(MediaProgram::Needed(c.arguments), c.needed);
    }
}

// readelf -d shows what a program itself asks for, not what its libraries load in turn.
TEST(MediaProgram, KorvexCliLinksNoFfmpegAndTheMediaProgramDoes) {
    const std::vector<std::string> plain = Needed(KORVEX_CLI_PATH);
    const std::vector<std::string> media = Needed(KORVEX_CLI_MEDIA_PATH);
    // Without this the test would pass where readelf is missing, as an empty list names no FFmpeg
    // library either.
    ASSERT_FALSE(plain.empty()) << "readelf found nothing in " << KORVEX_CLI_PATH;
    EXPECT_FALSE(NamesFfmpeg(plain));
    EXPECT_TRUE(NamesFfmpeg(media));
}

// Runs the same arguments through korvex-cli and directly, for a success, a missing block (9 of 2)
// and a command without its archive.
TEST(MediaProgram, HandedOverTheOutputAndTheStatusAreTheMediaProgramsOwn) {
    TempDir dir;
    ArchiveBuilder builder;
    builder.Add("a.txt", "plain text\n");
    builder.Add("b.bin", std::string(100, '\x01'));
    const std::string archive = dir.File("game.cfs");
    ASSERT_TRUE(builder.WriteTo(archive));
    // A block that is missing makes probe fail after it printed the others.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"probe", archive, "--json"}, {"probe", archive, "1", "9"}, {"probe"}}) {
        const CliProcess::Result through = Cli(arguments);
        std::string command = std::string("'") + KORVEX_CLI_MEDIA_PATH + "'";
        for (const std::string& argument : arguments) {
            command += " '" + argument + "'";
        }
        int status = -1;
        // Output captures standard output only; the messages are dropped so that they do not
        // clutter the test's own.
        const std::string direct = Output(command + " 2>/dev/null", &status);
        EXPECT_EQ(through.out, direct) << command;
        EXPECT_EQ(through.status, status) << command;
    }
}

// Copies korvex-cli into an empty folder, so that no media program lies beside it.
TEST(MediaProgram, WithoutTheMediaProgramTheDecodingCommandsSaySoAndTheOthersRun) {
    const std::string installed = std::string(KORVEX_MEDIA_PROGRAM_DIR) + "/" + MediaProgram::Name;
    // The installation folder is searched as well, and a program found there would do the work
    // instead of giving the message.
    if (::access(installed.c_str(), F_OK) == 0) {
        GTEST_SKIP() << "an installed " << installed << " would be found";
    }
    TempDir dir;
    const std::string alone = dir.File("korvex-cli");
    std::filesystem::copy_file(KORVEX_CLI_PATH, alone);
    ArchiveBuilder builder;
    builder.Add("a.txt", "plain text\n");
    const std::string archive = dir.File("game.cfs");
    ASSERT_TRUE(builder.WriteTo(archive));

    for (const std::string& arguments :
         {"probe '" + archive + "'",
          "extract '" + archive + "' --all --convert -o '" + dir.File("out") + "'"}) {
        SCOPED_TRACE(arguments);
        int status = -1;
        // Both streams are joined, so the comparison below also shows that nothing else was
        // printed.
        const std::string said = Output("'" + alone + "' " + arguments + " 2>&1", &status);
        EXPECT_EQ(status, 2);
        EXPECT_EQ(said, "korvex-cli: korvex-cli-media is not installed (looked for " + installed +
                            "); probe and --convert need it.\n");
    }
    // The command gave up before it made the folder for its output.
    EXPECT_FALSE(std::filesystem::exists(dir.File("out")));
    // list decodes nothing and works with the copied program alone.
    int status = -1;
    const std::string listed = Output("'" + alone + "' list '" + archive + "'", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(listed.find("a.txt"), std::string::npos) << listed;
}

} // namespace
} // namespace korvex::test
