// A text view that runs out of memory ends in the view's error entry and the
// program goes on. Each case runs the real main window in a child process of
// this program whose address space is limited with setrlimit(RLIMIT_AS): the
// child views a small block, measures the address space it uses by then (Qt
// started, the window shown, the archive loaded, one view done), sets the
// limit to that much plus a budget, views the large block, views the small one
// again and prints what it saw. The parent checks the child's exit status and
// its report; a crash or a signal fails the case.

#include "Child.h"
#include "GuiFixture.h"

#include "ui/list/BlockListView.h"
#include "ui/text/TextView.h"
#include "ui/windows/frmText.h"

#include <QApplication>
#include <QTest>
#include <QThreadPool>

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KORVEX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVEX_ADDRESS_SANITIZER 1
#endif
#endif

using korvex::ArchiveBuilder;
using korvex::frmText;
using korvex::TextView;
using korvex::test::Child;
using korvex::test::GuiFixture;
using korvex::test::ModelOf;

namespace {

// The exit status CTest reads as "skipped" (SKIP_RETURN_CODE).
[[maybe_unused]] constexpr int SkipCode = 77;
constexpr int64_t MiB = 1 << 20;
constexpr int64_t BigSize = 256 * MiB;

int64_t AddressSpace() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0) {
            return std::stoll(line.substr(7)) * 1024;
        }
    }
    return -1;
}

QString OneLine(QString text) {
    return text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

void Report(const char* key, const QString& value) {
    std::printf("%s=%s\n", key, OneLine(value).toUtf8().constData());
    std::fflush(stdout);
}

// Views row (from 0) the way the popup command does and paints the viewer.
frmText* View(GuiFixture& f, int row) {
    Child<korvex::BlockListView>(*f.window, "lstFiles")
        ->setCurrentIndex(ModelOf(*f.window)->index(row, 0));
    f.window->SetViewEnabled(true);
    f.window->mnuView_Click();
    frmText* viewer = f.window->Viewer();
    if (viewer != nullptr && viewer->isVisible()) {
        viewer->repaint();
        Child<TextView>(*viewer, "txtText")->viewport()->repaint();
    }
    QCoreApplication::processEvents();
    return viewer;
}

void ReportViewer(GuiFixture& f, const char* when) {
    frmText* viewer = f.window->Viewer();
    const std::string prefix = std::string(when) + "_";
    Report((prefix + "caption").c_str(),
           viewer != nullptr && viewer->isVisible() ? viewer->windowTitle() : QStringLiteral("-"));
    Report((prefix + "first_line").c_str(),
           viewer != nullptr ? Child<TextView>(*viewer, "txtText")->LineText(0) : QString());
}

// Takes every byte of address space the limit leaves but room: mappings
// that reserve it without using memory, kept until the end.
void LeaveOnly(int64_t room) {
    std::vector<std::pair<void*, std::size_t>> taken;
    for (std::size_t size = std::size_t{1} << 34; size >= (std::size_t{1} << 16);) {
        void* at =
            ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (at == MAP_FAILED) {
            size /= 2;
            continue;
        }
        taken.emplace_back(at, size);
    }
    // Give room back from the largest mapping.
    std::pair<void*, std::size_t> largest{nullptr, 0};
    for (const auto& mapping : taken) {
        if (mapping.second > largest.second) {
            largest = mapping;
        }
    }
    if (largest.second >= static_cast<std::size_t>(room)) {
        ::munmap(largest.first, static_cast<std::size_t>(room));
    }
}

// Lets the event loop run for ms milliseconds.
void Idle(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int RunChild(int argc, char** argv, const std::string& archive, int64_t budget, bool idle,
             int64_t room) {
    QApplication application(argc, argv);
    GuiFixture f;
    f.OpenWindow({archive});
    f.ClickGo();
    View(f, 0);
    ReportViewer(f, "before");
    if (idle) {
        // The user looks at the first view a while: long enough for idle
        // threads of Qt's global pool, which painting uses, to end.
        const int expiry = QThreadPool::globalInstance()->expiryTimeout();
        Report("pool_expiry", QString::number(expiry));
        if (expiry >= 0) {
            Idle(expiry + 1500);
        }
    }

    const int64_t used = AddressSpace();
    const int64_t limit = used + budget;
    const rlimit rl{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    if (used <= 0 || ::setrlimit(RLIMIT_AS, &rl) != 0) {
        std::printf("setrlimit failed: %s\n", std::strerror(errno));
        return 3;
    }
    Report("start_address_space", QString::number(used));
    Report("limit", QString::number(limit));
    if (room > 0) {
        LeaveOnly(room);
    }

    View(f, 1);
    ReportViewer(f, "after_big");
    View(f, 0);
    ReportViewer(f, "after_small");
    Report("log", f.LogText());
    return 0;
}

struct Outcome {
    bool exited = false;
    int code = -1;
    int signal = 0;
    std::string output;
};

// Runs this program as a child with the arguments, within timeoutSeconds.
Outcome Spawn(const std::vector<std::string>& arguments, int timeoutSeconds) {
    Outcome outcome;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        return outcome;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        ::execv("/proc/self/exe", argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    // The child's report is small; read it in a thread so the wait can time out.
    std::thread reader([&] {
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
            outcome.output.append(buffer, static_cast<std::size_t>(got));
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        outcome.output += "\n(timed out)\n";
    }
    reader.join();
    ::close(pipeEnds[0]);
    if (WIFEXITED(status) && done != 0) {
        outcome.exited = true;
        outcome.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.signal = WTERMSIG(status);
    }
    return outcome;
}

std::string Value(const std::string& output, const std::string& key) {
    const std::string prefix = key + "=";
    std::size_t at = output.rfind("\n" + prefix);
    if (at == std::string::npos) {
        if (output.rfind(prefix, 0) != 0) {
            return "(missing)";
        }
        at = 0;
    } else {
        ++at;
    }
    const std::size_t start = at + prefix.size();
    return output.substr(start, output.find('\n', start) - start);
}

struct Case {
    const char* name;
    const char* archive; // "text" or "breaks"
    int64_t budget;      // bytes of address space above what the child used before
    bool fails;          // whether the large view ends in the error entry
    bool idle = false;   // whether the child waits for idle pool threads to end first
    int64_t room = 0;    // when not 0, all of the budget is taken but this much
};

int RunParent(const std::string& self) {
#ifdef KORVEX_ADDRESS_SANITIZER
    // AddressSanitizer reserves terabytes of address space for its shadow
    // memory at start, so no address-space limit can be set under it.
    std::printf("skipped: an address-space limit cannot be used with AddressSanitizer\n");
    (void)self;
    return SkipCode;
#endif
    const korvex::test::TempDir dir;
    const std::string small = "first line\r\nsecond line\r\n";
    ArchiveBuilder::Block big;
    big.name = "big.txt";
    big.generatedSize = BigSize; // bytes of a fixed pattern, CR and LF among them
    const std::string text = dir.File("text.cfs");
    if (!ArchiveBuilder().Add("small.txt", small).Add(std::move(big)).WriteTo(text)) {
        std::printf("cannot write %s\n", text.c_str());
        return 1;
    }
    std::string breaks;
    {
        // Nothing but line ends: the index of line starts needs four bytes per byte.
        ArchiveBuilder builder;
        builder.Add("small.txt", small).Add("breaks.txt", std::string(BigSize, '\n'));
        breaks = dir.File("breaks.cfs");
        if (!builder.WriteTo(breaks)) {
            std::printf("cannot write %s\n", breaks.c_str());
            return 1;
        }
    }

    // The child's address space at the limit's setting is about 0.5 GiB
    // (Qt, the window, one small view), so the first two cases run within
    // about 1 GiB in all.
    const Case cases[] = {
        // Room for the block and its index, not for a UTF-16 copy beside them.
        {"256 MiB text within about 1 GiB", "text", 512 * MiB, false},
        // The block fits, its 1 GiB index of line starts does not.
        {"256 MiB of line ends within about 1 GiB", "breaks", 512 * MiB, true},
        // Not even the block's bytes can be read.
        {"256 MiB text within 128 MiB more", "text", 128 * MiB, true},
        // Room for a copy in UTF-16, not for a text document built from it.
        {"256 MiB text within 2 GiB more", "text", 2048 * MiB, false},
        // Some time after the first view, with no room left for a thread's
        // stack: the failed view and the window's painting after it must not
        // wait for a thread that cannot be made.
        {"256 MiB text with 6 MiB left after a pause", "text", 512 * MiB, true, true, 6 * MiB},
    };
    int failures = 0;
    for (const Case& c : cases) {
        const std::string archive = std::string(c.archive) == "text" ? text : breaks;
        const Outcome outcome = Spawn({self, "child", archive, std::to_string(c.budget),
                                       c.idle ? "1" : "0", std::to_string(c.room)},
                                      /*timeoutSeconds=*/c.idle ? 120 : 300);
        std::vector<std::string> problems;
        if (!outcome.exited) {
            problems.push_back(outcome.signal != 0
                                   ? "the child died of signal " + std::to_string(outcome.signal)
                                   : "the child did not finish");
        } else if (outcome.code != 0) {
            problems.push_back("the child exited with " + std::to_string(outcome.code));
        }
        const std::string log = Value(outcome.output, "log");
        const std::string entry = "--- Error --------------\\nThere is not enough memory to "
                                  "finish the operation.\\n";
        const std::string bigCaption =
            std::string("Korvex v1.1 - ") +
            (std::string(c.archive) == "text" ? "big.txt" : "breaks.txt");
        const std::string smallCaption = "Korvex v1.1 - small.txt";
        if (outcome.exited && outcome.code == 0) {
            if (Value(outcome.output, "before_caption") != smallCaption) {
                problems.push_back("the small block was not shown first");
            }
            if (c.fails) {
                if (log.find(entry) == std::string::npos) {
                    problems.push_back("no error entry for the large view");
                }
                // The viewer keeps the previous text and caption.
                if (Value(outcome.output, "after_big_caption") != smallCaption ||
                    Value(outcome.output, "after_big_first_line") != "first line") {
                    problems.push_back("the failed view changed the viewer");
                }
            } else {
                if (log.find("--- Error") != std::string::npos) {
                    problems.push_back("the large view failed");
                }
                if (Value(outcome.output, "after_big_caption") != bigCaption) {
                    problems.push_back("the large block was not shown");
                }
            }
            // The program goes on: the small block is shown again.
            if (Value(outcome.output, "after_small_caption") != smallCaption ||
                Value(outcome.output, "after_small_first_line") != "first line") {
                problems.push_back("the view after the large one did not show the small block");
            }
        }
        std::printf("%s: %s (address space at the limit's setting %s bytes, limit %s)\n", c.name,
                    problems.empty() ? "ok" : "FAILED",
                    Value(outcome.output, "start_address_space").c_str(),
                    Value(outcome.output, "limit").c_str());
        if (!problems.empty()) {
            ++failures;
            for (const std::string& problem : problems) {
                std::printf("  %s\n", problem.c_str());
            }
            std::printf("  child output:\n%s\n", outcome.output.c_str());
        }
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::string(argv[1]) == "child") {
        return RunChild(argc, argv, argv[2], std::atoll(argv[3]), std::string(argv[4]) == "1",
                        std::atoll(argv[5]));
    }
    return RunParent(argv[0]);
}
