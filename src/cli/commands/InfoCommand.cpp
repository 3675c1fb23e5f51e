/*
 * Reports on an archive as a whole: its block count, file size, data bytes and the problems found
 * in its tables. Add ties the parser's arguments to Run, which loads the archive, takes the file's
 * size from the file system and checks the tables against it. Everything is gathered before the
 * first line is printed, so a failure up to then leaves standard output empty.
 */
#include "cli/commands/InfoCommand.h"

#include "cli/ExitCode.h"
#include "cli/Interrupt.h"
#include "cli/LoadedArchive.h"
#include "cli/output/Diagnostics.h"

#include "operations/inspect/ArchiveProblems.h"

#include "io/FileIdentity.h"
#include "io/PosixFile.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace korvex::cli {

Subcommand InfoCommand::Add(CLI::App& app) {
    struct Arguments {
        std::string archive;
        bool json = false;
    };
    // Shared with the callback, because the parser writes into these fields only after Add has
    // returned.
    auto arguments = std::make_shared<Arguments>();
    CLI::App* info = app.add_subcommand(
        "info", "Tell the block count, the sizes and the problems found before extracting: "
                "ranges past the end, shared data, empty and negative sizes, repeated names");
    info->add_option("ARCHIVE", arguments->archive, "The archive file")->required();
    info->add_flag("--json", arguments->json,
                   "One JSON object: {blocks, file_size, data_bytes, problems: [{kind, blocks, "
                   "text}]}");
    return {info, nullptr, [arguments] { return Run(arguments->archive, arguments->json); }};
}

int InfoCommand::Run(const std::string& archivePath, bool json) {
    Interrupt::Install();
    LoadedArchive archive;
    std::string error;
    // A load that fails ends the command, even if some rows were read, since totals over part of
    // the blocks would mislead.
    if (!archive.Load(archivePath, error)) {
        Diagnostics::Error(error);
        return Interrupt::Requested() ? ExitInterrupted : ExitFailed;
    }
    FileIdentity file;
    if (!FileIdentity::OfPath(archivePath, file)) {
        Diagnostics::Error("Cannot look at the archive \"" + archivePath +
                           "\": " + PosixFile::SystemText(errno) + ".");
        return ExitFailed;
    }
    const BlockTables& tables = archive.Tables();
    // The file's real size is passed in so that ranges reaching past the end can be told from the
    // tables alone.
    const std::vector<ArchiveProblem> problems = ArchiveProblems::Find(tables, file.Size);
    const int64_t dataBytes = ArchiveProblems::DataBytes(tables);

    if (json) {
        // The ordered variant keeps the keys in the order they are inserted; the plain json type
        // would sort them by name.
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const ArchiveProblem& problem : problems) {
            nlohmann::ordered_json object = {
                {"kind", problem.Kind}, {"blocks", problem.Blocks}, {"text", problem.Text}};
            // Only an overlap carries these two byte counts, so a reader of the JSON must not
            // expect the keys on other kinds.
            if (problem.Kind == "overlap") {
                object["written_bytes"] = problem.WrittenBytes;
                object["covered_bytes"] = problem.CoveredBytes;
            }
            list.push_back(std::move(object));
        }
        const nlohmann::ordered_json info = {{"blocks", archive.Rows()},
                                             {"file_size", file.Size},
                                             {"data_bytes", dataBytes},
                                             {"problems", list}};
        std::printf("%s\n", info.dump(2).c_str());
    } else {
        std::printf("Blocks:       %d\n", archive.Rows());
        std::printf("Archive size: %lld bytes\n", static_cast<long long>(file.Size));
        std::printf("Data bytes:   %lld\n", static_cast<long long>(dataBytes));
        if (problems.empty()) {
            std::printf("No problems found.\n");
        } else {
            std::printf("Problems:\n");
            for (const ArchiveProblem& problem : problems) {
                std::printf("  %s: %s\n", problem.Kind.c_str(), problem.Text.c_str());
            }
        }
    }
    // Output is buffered, so a full disk or closed pipe may show up only at this flush. Problems
    // found in the archive do not change the exit status.
    if (std::fflush(stdout) != 0) {
        Diagnostics::Error("cannot write to standard output");
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace korvex::cli
