// The manual page and the bash completion against what korvex-cli itself
// says in --help: every command, positional and option is in both.

#include "CliProcess.h"

#include "ArchiveBuilder.h"
#include "FileBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace korvex::test {
namespace {

namespace fs = std::filesystem;

// The commands listed under "Subcommands:" in --help.
std::vector<std::string> Commands() {
    const std::string help = CliProcess::Run({"--help"}).out;
    std::vector<std::string> commands;
    std::istringstream lines(help.substr(help.find("Subcommands:")));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line) && line.rfind("  ", 0) == 0) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        commands.push_back(name);
    }
    return commands;
}

// The option names (--json, -o) and positionals (ARCHIVE) in a help text.
std::set<std::string> Terms(const std::string& help) {
    std::set<std::string> terms;
    const std::regex term(R"((^|[ ,])(--?[a-z][a-z-]*|[A-Z]{3,})\b)");
    std::istringstream lines(help);
    std::string line;
    bool section = false;
    while (std::getline(lines, line)) {
        if (line == "Positionals:" || line == "Options:") {
            section = true;
            continue;
        }
        if (line.empty() || line.rfind("  ", 0) != 0) {
            section = false;
        }
        // Only the first column: the descriptions hold words in capitals.
        if (section && line.size() > 2 && line[2] != ' ') {
            const std::string first = line.substr(0, line.find("  ", 2));
            for (auto it = std::sregex_iterator(first.begin(), first.end(), term);
                 it != std::sregex_iterator(); ++it) {
                const std::string found = (*it)[2];
                if (found != "TEXT" && found != "INT" && found != "REQUIRED") {
                    terms.insert(found);
                }
            }
        }
    }
    return terms;
}

// The manual page's section on one command: from "## name" to the next "#".
std::string Section(const std::string& page, const std::string& command) {
    const std::size_t start = page.find("\n## " + command + "\n");
    if (start == std::string::npos) {
        return {};
    }
    const std::size_t end = page.find("\n#", start + 1);
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(CliDocs, TheManualPageHasEveryCommandAndOptionOfHelp) {
    const std::optional<std::string> page = ReadFile(KORVEX_MANUAL_SOURCE);
    ASSERT_TRUE(page.has_value()) << KORVEX_MANUAL_SOURCE;
    const std::vector<std::string> commands = Commands();
    ASSERT_GE(commands.size(), 3u);
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const std::string section = Section(*page, command);
        ASSERT_NE(section, "") << "no section for the command";
        const CliProcess::Result help = CliProcess::Run({command, "--help"});
        ASSERT_EQ(help.status, 0);
        const std::set<std::string> terms = Terms(help.out);
        // Every command reads an archive or a manifest, but unmount, which
        // takes the mounted folder alone, and diff, which compares OLD with
        // NEW (archives or folders).
        EXPECT_TRUE(terms.count("ARCHIVE") || terms.count("MANIFEST") ||
                    (command == "unmount" && terms.count("DIR")) ||
                    (command == "diff" && terms.count("OLD") && terms.count("NEW")))
            << help.out;
        for (const std::string& term : terms) {
            if (term == "-h" || term == "--help") {
                continue; // described once, under OPTIONS
            }
            const std::string marked = term[0] == '-' ? "*" + term + "*" : "_" + term + "_";
            // A positional of two parts, BLOCK=FILE, is marked as one.
            const bool found =
                section.find(marked) != std::string::npos ||
                (term[0] != '-' && section.find("_" + term + "=") != std::string::npos);
            EXPECT_TRUE(found) << term << " is not in\n" << section;
        }
        // The first line of the command's help is its description.
        const std::string description = help.out.substr(0, help.out.find('\n'));
        EXPECT_NE(section.find(description), std::string::npos) << description;
    }
    for (const char* global : {"*--help*", "*--version*"}) {
        EXPECT_NE(page->find(global), std::string::npos) << global;
    }
}

// Runs the completion for a command line whose last word is being typed,
// with bash-completion loaded as an interactive shell has it.
std::vector<std::string> Complete(const std::vector<std::string>& words,
                                  const std::string& folder) {
    std::string script = "source /usr/share/bash-completion/bash_completion && source '" +
                         std::string(KORVEX_COMPLETION) + "' && cd '" + folder +
                         "' && COMP_WORDS=(";
    std::string line;
    for (const std::string& word : words) {
        script += "'" + word + "' ";
        line += (line.empty() ? "" : " ") + word;
    }
    script += ") && COMP_CWORD=" + std::to_string(words.size() - 1) + " && COMP_LINE='" + line +
              "' && COMP_POINT=" + std::to_string(line.size()) +
              " && { _korvex_cli; printf '%s\\n' \"${COMPREPLY[@]}\"; }";
    TempDir dir;
    const std::string file = dir.File("script.sh");
    EXPECT_TRUE(WriteFile(file, script));
    std::vector<std::string> offered;
    FILE* pipe = ::popen(("bash --norc --noprofile '" + file + "' 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return offered;
    }
    char buffer[4096];
    std::string out;
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        out += buffer;
    }
    ::pclose(pipe);
    std::istringstream lines(out);
    for (std::string word; std::getline(lines, word);) {
        if (!word.empty()) {
            offered.push_back(word);
        }
    }
    return offered;
}

TEST(CliDocs, BashCompletesCommandsOptionsChoicesArchivesAndBlockNames) {
    if (!fs::exists("/usr/share/bash-completion/bash_completion")) {
        GTEST_SKIP() << "bash-completion is not installed";
    }
    TempDir dir;
    ArchiveBuilder builder;
    builder.Add("readme.txt", "r").Add("remix.aud", "m").Add("sprite.spr", "s");
    ASSERT_TRUE(builder.WriteTo(dir.File("game.cfs")));
    ASSERT_TRUE(WriteFile(dir.File("notes.txt"), "n"));
    fs::create_directory(dir.File("out"));
    // The program as a user's PATH would not have it: by its path.
    const std::string cli = CliProcess::Program();

    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> expected;
    };
    std::vector<Case> cases = {
        {{cli, ""}, {"-h", "--help", "--version"}},
        {{cli, "--v"}, {"--version"}},
        {{cli, "extract", "game.cfs", "--ov"}, {"--overwrite="}},
        {{cli, "extract", "game.cfs", "--overwrite", ""}, {"never", "always", "rename"}},
        {{cli, "extract", "game.cfs", "--overwrite=r"}, {"rename"}},
        {{cli, "extract", "game.cfs", "--buffer", ""}, {}},
        // Archives, and folders to reach them; not other files.
        {{cli, "list", ""}, {"game.cfs", "out"}},
        // After the archive, the names of its blocks, also after options
        // with values.
        {{cli, "cat", "game.cfs", "re"}, {"readme.txt", "remix.aud"}},
        {{cli, "extract", "game.cfs", "-o", "out", "readme.txt", "s"}, {"sprite.spr"}},
        {{cli, "extract", "game.cfs", "-o", ""}, {"game.cfs", "notes.txt", "out"}},
        // The folder to mount on, and to unmount: folders only.
        {{cli, "mount", "game.cfs", ""}, {"out"}},
        {{cli, "unmount", ""}, {"out"}},
        {{cli, "cat", "game.cfs", "readme.txt", ""}, {}},
        // grep's blocks are those of the archive after its pattern.
        {{cli, "grep", "key", "game.cfs", "re"}, {"readme.txt", "remix.aud"}},
        {{cli, "grep", "--encoding", ""}, {"cp1252", "utf-8", "utf-16le", "utf-16be", "all"}},
    };
    // Every command of --help is offered.
    for (const std::string& command : Commands()) {
        cases[0].expected.push_back(command);
    }
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& word : c.words) {
            shown += "'" + word + "' ";
        }
        SCOPED_TRACE(shown);
        std::vector<std::string> offered = Complete(c.words, dir.Path());
        std::vector<std::string> expected = c.expected;
        std::sort(offered.begin(), offered.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(offered, expected);
    }
}

} // namespace
} // namespace korvex::test
