/*
 * Times the complete extraction of one archive of many small blocks in two ways, in alternating
 * rounds: by spawning the command-line program, and through a child process that calls
 * ExtractBlock directly. Run drives the rounds and keeps the smallest time of each side. Baseline
 * does the work of that child, and its figure travels back through a pipe as a RESULT line. Both
 * timing helpers report failure as a negative number, which Run checks before using either figure.
 * The first time includes process start and archive loading, while the second covers the
 * extraction calls alone.
 */
#include "BatchBench.h"

#include "SilentOperationScreen.h"

#include "archive/BatchPlan.h"
#include "archive/BlockTables.h"
#include "archive/ExtractBlock.h"
#include "archive/LoadDirectory.h"

#include "ArchiveBuilder.h"
#include "FakeScreen.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int32_t Buffer = 2048; // the default of both programs

korvex::ArchiveBuilder ManyBlocks(int blocks) {
    static const char* const kinds[] = {".txt", ".spr", ".aud", ".smk", ".pal", ".ldf", ".dat"};
    korvex::ArchiveBuilder builder;
    for (int i = 0; i < blocks; ++i) {
        korvex::ArchiveBuilder::Block block;
        // Every tenth name repeats an earlier one, so the batch numbers it.
        block.name = "block" + std::to_string(i % 10 == 9 ? i - 1 : i) + kinds[i % 7];
        // 37 and 200 share no factor, so each run of 200 consecutive blocks takes every size from
        // 0 to 199 once. Block 0 is empty, and block 6 gets 222 % 200 = 22 bytes.
        block.generatedSize = (i * 37) % 200;
        builder.Add(std::move(block));
    }
    return builder;
}

// Runs korvex-cli with its output streams on /dev/null (no terminal, so no
// progress line) and returns the wall time, or a negative value on failure.
double TimeCli(const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {KORVEX_CLI_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The pointers lead into the strings held by words, so words must stay unchanged until the
    // spawn has been made.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The clock starts before the spawn, so process creation counts as part of the program's time.
    const auto start = Clock::now();
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The spawn result is tested first because pid is still -1 after a failed spawn, and waitpid
    // would take that to mean any child. Death by a signal and a non-zero exit status both count
    // as failure.
    if (failed != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return -1.0;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the benchmark program's baseline child and returns its seconds.
double TimeBaseline(const std::string& self, const std::string& archive,
                    const std::string& output) {
    const std::string command = "'" + self + "' batch-baseline '" + archive + "' '" + output + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1.0;
    }
    // Stays negative until a RESULT line is parsed, so a child that exits with 0 but prints no
    // figure still counts as failed.
    double seconds = -1.0;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        // A line that does not match leaves seconds untouched, so other output is skipped, and the
        // last matching line wins.
        std::sscanf(line, "RESULT seconds=%lf", &seconds);
    }
    // pclose waits for the child. A non-zero status discards the figure even if one was parsed.
    return ::pclose(pipe) == 0 ? seconds : -1.0;
}

} // namespace

int BatchBench::Baseline(const std::string& archive, const std::string& output) {
    korvex::BlockTables tables;
    korvex::test::FakeScreen loadScreen;
    korvex::LoadDirectory(archive, tables, loadScreen);
    korvex::BatchPlan plan;
    std::string error;
    if (!korvex::BatchPlan::MakeAll(tables, output, plan, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    SilentOperationScreen screen;
    // Loading and planning are finished by now and stay outside the measured time.
    const auto start = Clock::now();
    for (const korvex::BatchItem& item : plan.Items()) {
        korvex::ExtractBlock(item.BlockNumber, plan.PathOf(item.FileName), tables, Buffer, screen);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // rfind with position 0 tests only for a prefix, so whatever text follows "--- Done" does not
    // matter.
    if (screen.lastEntry.rfind("--- Done", 0) != 0) {
        std::fprintf(stderr, "%s\n", screen.lastEntry.c_str());
        return 1;
    }
    std::printf("RESULT seconds=%.9g\n", seconds);
    return 0;
}

bool BatchBench::Run(const std::string& self, const std::string& folder, bool quick) {
    const int blocks = quick ? 20000 : 100000;
    const int runs = 3;
    const std::string archive = (fs::path(folder) / "batch.cfs").string();
    if (!ManyBlocks(blocks).WriteTo(archive)) {
        return false;
    }
    // Larger than any real time, so the first round replaces both values.
    double cli = 1e300;
    double baseline = 1e300;
    for (int run = 0; run < runs; ++run) {
        // Both start from an empty folder, in turn, so neither finds the
        // other's files or a warmer cache.
        const std::string cliOut = (fs::path(folder) / ("cli" + std::to_string(run))).string();
        const std::string baseOut = (fs::path(folder) / ("base" + std::to_string(run))).string();
        fs::create_directory(cliOut);
        fs::create_directory(baseOut);
        const double c = TimeCli({"extract", archive, "--all", "-o", cliOut});
        const double b = TimeBaseline(self, archive, baseOut);
        // Extraction must leave one directory entry per block, so a quick run expects exactly
        // 20000. Without the count, a run that skipped files would pass as a fast one.
        if (c < 0 || b < 0 ||
            std::distance(fs::directory_iterator(cliOut), fs::directory_iterator()) != blocks) {
            std::fprintf(stderr, "batch benchmark step failed\n");
            return false;
        }
        // Other load on the machine can only lengthen a run, so the smallest time is the least
        // disturbed one.
        cli = std::min(cli, c);
        baseline = std::min(baseline, b);
        fs::remove_all(cliOut);
        fs::remove_all(baseOut);
    }
    fs::remove(archive);

    std::printf("\nBatch extraction of %d blocks, korvex-cli extract --all\n", blocks);
    std::printf("%10s %14s %14s %7s\n", "blocks", "korvex-cli s", "ExtractBlock s", "ratio");
    // A ratio above 1 means the command-line program took longer: 3.0 s against 2.0 s prints 1.50.
    std::printf("%10d %14.3f %14.3f %7.2f\n", blocks, cli, baseline, cli / baseline);
    std::printf("{\"case\":\"batch\",\"blocks\":%d,\"korvex_cli_seconds\":%.6f,"
                "\"baseline_seconds\":%.6f,\"ratio\":%.4f}\n",
                blocks, cli, baseline, cli / baseline);
    std::fflush(stdout);
    return true;
}
