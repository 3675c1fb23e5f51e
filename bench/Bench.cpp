// Benchmarks of Korvex on synthetic archives made by the project's own
// builder, each case measured beside a baseline in the same run:
//
//   korvex_bench [--quick] [--json] [--runs N] [--cores 0,1,2,3] [--only load,view]
//                [--glib]
//
// Every measured run is a child process of its own (this program again, on
// the offscreen platform), so its peak memory is its own; Korvex's runs and
// the baseline's alternate, and each figure is the median of at least five
// runs, shown with its minimum and maximum. The driver and its children are
// pinned to four cores. The cases are in bench/cases/, one file each.

#include "BenchOptions.h"
#include "BenchRegistry.h"
#include "ChildRun.h"
#include "Report.h"

#include "TempDir.h"

#include "app/DispatcherChoice.h"

#include <QApplication>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/utsname.h>
#include <thread>
#include <vector>

namespace {

using korvex::bench::BenchOptions;
using korvex::bench::BenchRegistry;

constexpr int PinnedCores = 4;

std::vector<int> ParseCores(const std::string& text) {
    std::vector<int> cores;
    std::istringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        const auto dash = item.find('-');
        if (dash == std::string::npos) {
            cores.push_back(std::stoi(item));
        } else {
            for (int core = std::stoi(item.substr(0, dash));
                 core <= std::stoi(item.substr(dash + 1)); ++core) {
                cores.push_back(core);
            }
        }
    }
    return cores;
}

// Idle time of every core so far, from /proc/stat.
std::vector<long long> IdleTimes() {
    std::vector<long long> idle;
    std::ifstream stat("/proc/stat");
    std::string line;
    while (std::getline(stat, line)) {
        if (line.rfind("cpu", 0) != 0 || line.size() < 4 || line[3] == ' ') {
            continue;
        }
        std::istringstream fields(line);
        std::string name;
        long long user = 0, nice = 0, system = 0, idleTime = 0, wait = 0;
        fields >> name >> user >> nice >> system >> idleTime >> wait;
        const int core = std::stoi(name.substr(3));
        if (core >= static_cast<int>(idle.size())) {
            idle.resize(static_cast<std::size_t>(core) + 1, 0);
        }
        idle[static_cast<std::size_t>(core)] = idleTime + wait;
    }
    return idle;
}

// The allowed cores that were idle the longest over half a second.
std::vector<int> QuietCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    const std::vector<long long> before = IdleTimes();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::vector<long long> after = IdleTimes();
    std::vector<std::pair<long long, int>> idle;
    for (std::size_t core = 0; core < after.size() && core < before.size(); ++core) {
        if (CPU_ISSET(core, &allowed)) {
            idle.push_back({after[core] - before[core], static_cast<int>(core)});
        }
    }
    std::stable_sort(idle.begin(), idle.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<int> cores;
    for (std::size_t i = 0; i < idle.size() && cores.size() < PinnedCores; ++i) {
        cores.push_back(idle[i].second);
    }
    std::sort(cores.begin(), cores.end());
    return cores;
}

bool Pin(const std::vector<int>& cores) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int core : cores) {
        CPU_SET(core, &set);
    }
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

std::string CpuModel() {
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    while (std::getline(info, line)) {
        if (line.rfind("model name", 0) == 0) {
            return line.substr(line.find(':') + 2);
        }
    }
    return "unknown";
}

std::string LoadAverage() {
    std::ifstream load("/proc/loadavg");
    std::string one, five, fifteen;
    load >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

int Usage(const char* self) {
    std::fprintf(stderr,
                 "usage: %s [--quick] [--json] [--runs N] [--cores LIST] [--only CASES] [--glib]\n",
                 self);
    return 2;
}

int Driver(int argc, char* argv[]) {
    BenchOptions options;
    options.self = std::filesystem::absolute(argv[0]).string();
    std::vector<int> cores;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const bool hasValue = i + 1 < argc;
        if (word == "--quick") {
            options.quick = true;
        } else if (word == "--json") {
            options.json = true;
        } else if (word == "--glib") {
            options.glib = true;
        } else if (word == "--runs" && hasValue) {
            options.runs = std::max(5, std::atoi(argv[++i]));
        } else if (word == "--cores" && hasValue) {
            cores = ParseCores(argv[++i]);
        } else if (word == "--only" && hasValue) {
            std::istringstream names(argv[++i]);
            std::string name;
            while (std::getline(names, name, ',')) {
                options.only.insert(name);
            }
        } else {
            return Usage(argv[0]);
        }
    }
    if (cores.empty()) {
        cores = QuietCores();
    }
    const bool pinned = Pin(cores);
    std::string coreList;
    for (const int core : cores) {
        coreList += (coreList.empty() ? "" : ",") + std::to_string(core);
    }

    utsname system{};
    uname(&system);
    // The heading goes to the error stream in --json mode, so the output is
    // JSON lines only.
    std::FILE* heading = options.json ? stderr : stdout;
    std::fprintf(heading, "Korvex benchmarks (%s run, %d alternating runs per side)\n",
                 options.quick ? "quick" : "full", options.runs);
    std::fprintf(heading, "machine: %s, %u cores, %s %s, Qt %s, load average %s\n",
                 CpuModel().c_str(), std::thread::hardware_concurrency(), system.sysname,
                 system.release, qVersion(), LoadAverage().c_str());
    std::fprintf(heading, "pinned to cores %s%s; event dispatcher: %s\n\n", coreList.c_str(),
                 pinned ? "" : " (FAILED, not pinned)",
                 options.glib ? "GLib (--glib)" : "the program's choice");
    std::fflush(heading);

    korvex::test::TempDir folder;
    options.folder = folder.Path();
    korvex::bench::Report report(options);
    const auto started = std::chrono::steady_clock::now();
    for (const BenchRegistry::Case& entry : BenchRegistry::Cases()) {
        if (options.Wants(entry.name)) {
            report.BeginCase(entry.name);
            entry.drive(options, report);
            report.EndCase();
        }
    }
    report.Summary();
    korvex::bench::ChildRun::Cleanup();
    const double minutes =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / 60.0;
    std::fprintf(heading, "\nwhole run: %.1f minutes; load average at the end %s\n", minutes,
                 LoadAverage().c_str());
    return report.AnyFailed() ? 1 : 0;
}

// The offscreen platform warns about every window call it does not carry
// out (raising, grabbing the keyboard, ...); a child's error stream keeps
// the rest.
void QuietOffscreen(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support"))) {
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

int ChildMain(int argc, char* argv[]) {
    // <self> --child [--glib] mode arguments...
    int next = 2;
    bool glib = false;
    if (next < argc && std::string(argv[next]) == "--glib") {
        glib = true;
        ++next;
    }
    if (next >= argc) {
        return Usage(argv[0]);
    }
    const std::string mode = argv[next++];
    const BenchRegistry::Child* child = BenchRegistry::FindChild(mode);
    if (child == nullptr) {
        std::fprintf(stderr, "unknown child mode %s\n", mode.c_str());
        return 2;
    }
    // The same event dispatcher as the program, made the same way, unless
    // the run compares with GLib's.
    if (!glib) {
        korvex::DispatcherChoice::Apply();
    }
    qInstallMessageHandler(QuietOffscreen);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    return (*child)(std::vector<std::string>(argv + next, argv + argc));
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && std::string(argv[1]) == "--child") {
        return ChildMain(argc, argv);
    }
    if (argc > 1 && std::string(argv[1]) == "--measure") {
        return korvex::bench::ChildRun::MeasureMain(argc, argv);
    }
    return Driver(argc, argv);
}
