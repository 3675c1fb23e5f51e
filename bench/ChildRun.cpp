/*
 * Starts processes, waits for them and turns the text they print into figures. Child, Command,
 * Measure and MeasureMain all go through Run, which does the fork, the redirection and the wait.
 * Figures cross the process boundary as RESULT lines: Report prints what Child parses, and
 * MeasureMain prints what Measure parses, so each pair must keep to the same format.
 */
#include "ChildRun.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvex::bench {

namespace {

// Qt wants a private runtime folder; the children share one.
const std::string& RuntimeFolder() {
    // The folder is made on the first call and its name is kept for later ones. Mode 0700 matters
    // because Qt expects a runtime folder that only its owner can enter.
    static const std::string folder = [] {
        std::string path = "/tmp/korvex-bench-runtime-" + std::to_string(::getpid());
        ::mkdir(path.c_str(), 0700);
        return path;
    }();
    return folder;
}

// Runs command with the extra environment; its standard output goes to
// output when given, to the file at outputFile when that is not empty, and
// to the error stream otherwise. Returns the exit status, or -1; usage gets
// the child's resources when given.
int Run(const std::vector<std::string>& command, const std::vector<std::string>& environment,
        std::string* output, const std::string& outputFile = {}, rusage* usage = nullptr) {
    int pipeEnds[2] = {-1, -1};
    if (output != nullptr && ::pipe(pipeEnds) != 0) {
        return -1;
    }
    // Emptying the buffers before the fork keeps the driver's earlier text ahead of what the child
    // writes, and leaves no pending copy of it in the child.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        return -1;
    }
    // The child leaves only through exec or _exit, so it never runs the driver's exit handlers or
    // destructors.
    if (pid == 0) {
        if (output != nullptr) {
            ::dup2(pipeEnds[1], STDOUT_FILENO);
            ::close(pipeEnds[0]);
            ::close(pipeEnds[1]);
        } else if (!outputFile.empty()) {
            const int file = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // A file that cannot be opened ends the child with 126 and a failed exec with 127, so
            // the caller sees both as an ordinary non-zero status.
            if (file < 0) {
                ::_exit(126);
            }
            ::dup2(file, STDOUT_FILENO);
            ::close(file);
        } else {
            ::dup2(STDERR_FILENO, STDOUT_FILENO);
        }
        for (const std::string& setting : environment) {
            // Splits at the first equals sign, so a value may contain more of them. The setting is
            // made after the fork and leaves the driver's own environment alone.
            const auto equals = setting.find('=');
            ::setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
        }
        std::vector<char*> argv;
        for (const std::string& word : command) {
            argv.push_back(const_cast<char*>(word.c_str()));
        }
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    // The parent must close its write end before reading, or read would never report the end of
    // the data. The pipe is drained before the wait because a child that fills it would block
    // while the parent waited for its exit.
    if (output != nullptr) {
        ::close(pipeEnds[1]);
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
            output->append(buffer, static_cast<std::size_t>(got));
        }
        ::close(pipeEnds[0]);
    }
    int status = 0;
    rusage ignored{};
    // wait4 gives the resources of this one child, not a total over all the children waited for.
    if (::wait4(pid, &status, 0, usage != nullptr ? usage : &ignored) != pid) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

void ChildRun::Cleanup() {
    std::error_code ignored;
    std::filesystem::remove_all(RuntimeFolder(), ignored);
}

double ChildRun::Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::optional<Values> ChildRun::Child(const BenchOptions& options, const std::string& mode,
                                      const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {options.self, "--child"};
    // ChildMain looks for --glib only directly before the mode, so the order of these words
    // matters.
    if (options.glib) {
        command.push_back("--glib");
    }
    command.push_back(mode);
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::string output;
    // Read before the fork, so a child's own Now reading minus this value includes its start-up
    // time.
    const double startedAt = Now();
    const int status =
        Run(command, {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + RuntimeFolder()}, &output);
    if (status != 0) {
        std::fprintf(stderr, "child run failed (%d): %s\n", status, mode.c_str());
        return std::nullopt;
    }
    Values values;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word != "RESULT") {
            continue;
        }
        while (words >> word) {
            // "RESULT seconds=0.25 rows=100" yields two entries; a word without an equals sign is
            // skipped.
            const auto equals = word.find('=');
            if (equals != std::string::npos) {
                values[word.substr(0, equals)] = std::stod(word.substr(equals + 1));
            }
        }
    }
    // This test has to come before started_at is added, since that entry would make the map
    // non-empty.
    if (values.empty()) {
        std::fprintf(stderr, "child run reported nothing: %s\n", mode.c_str());
        return std::nullopt;
    }
    values["started_at"] = startedAt;
    return values;
}

std::optional<double> ChildRun::Command(const std::vector<std::string>& command, bool quiet) {
    std::string dropped;
    const double start = Now();
    if (Run(command, {}, quiet ? &dropped : nullptr) != 0) {
        std::fprintf(stderr, "command failed: %s\n", command.front().c_str());
        return std::nullopt;
    }
    return Now() - start;
}

std::optional<ChildRun::Measured> ChildRun::Measure(const BenchOptions& options,
                                                    const std::vector<std::string>& command,
                                                    const std::string& standardOutput) {
    // MeasureMain reads these by position: the output file is argv[2] and the command starts at
    // argv[3].
    std::vector<std::string> wrapped = {options.self, "--measure", standardOutput};
    wrapped.insert(wrapped.end(), command.begin(), command.end());
    std::string output;
    if (Run(wrapped, {}, &output) != 0) {
        std::fprintf(stderr, "command failed: %s\n", command.front().c_str());
        return std::nullopt;
    }
    Measured measured;
    // The command's own output goes elsewhere, so the captured text starts with the RESULT line.
    // Both numbers must parse, in the order MeasureMain prints them.
    if (std::sscanf(output.c_str(), "RESULT seconds=%lf peak_rss_bytes=%lf", &measured.seconds,
                    &measured.peakRssBytes) != 2) {
        std::fprintf(stderr, "command measured nothing: %s\n", command.front().c_str());
        return std::nullopt;
    }
    return measured;
}

int ChildRun::MeasureMain(int argc, char* argv[]) {
    // At least one command word is required, because Run executes the first one.
    if (argc < 4) {
        return 2;
    }
    rusage usage{};
    const std::vector<std::string> command(argv + 3, argv + argc);
    const double start = Now();
    const int status = Run(command, {}, nullptr, argv[2], &usage);
    const double seconds = Now() - start;
    if (status != 0) {
        return 1;
    }
    // Linux gives ru_maxrss in units of 1024 bytes, so 2048 becomes 2,097,152 bytes. Seventeen
    // significant digits let a double survive the trip through text unchanged.
    std::printf("RESULT seconds=%.17g peak_rss_bytes=%.17g\n", seconds,
                static_cast<double>(usage.ru_maxrss) * 1024.0);
    return 0;
}

void ChildRun::Report(const Values& values) {
    std::printf("RESULT");
    for (const auto& [key, value] : values) {
        std::printf(" %s=%.17g", key.c_str(), value);
    }
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace korvex::bench
