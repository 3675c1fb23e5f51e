// Finding a block by name among 4,000,000: the core's search over the block
// tables of a real load, from the first block to a match in the last one,
// with a pattern (`*hero*`), with a whole name, and with a pattern whose every
// character is in every other name as well (`???_*.spr`, so that no byte of
// it is rare and every name is matched in turn), beside a bare lower bound
// that only compares every cut name's bytes with the name's (memcmp, no case
// folding, no pattern). The runs alternate in one child, over one load.

#include "BenchRegistry.h"
#include "ChildRun.h"

#include "ArchiveBuilder.h"

#include "operations/inspect/BlockFinder.h"
#include "operations/load/LoadDirectory.h"
#include "operations/load/QuietLoad.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace korvex::bench {

namespace {

std::string NameOf(int i, int blocks) {
    if (i == blocks - 1) {
        return "the_HERO.spr";
    }
    char name[32];
    std::snprintf(name, sizeof name, "block_%07d.spr", i);
    return name;
}

int FindChild(const std::vector<std::string>& arguments) {
    const std::string& archive = arguments.at(0);
    const int runs = std::stoi(arguments.at(1));
    BlockTables tables;
    QuietLoad(archive, tables);
    const int32_t rows = tables.Count();
    constexpr auto Blind = NamePattern::Case::Insensitive;
    const NamePattern pattern(U"*hero*", Blind);
    const NamePattern name(U"THE_hero.SPR", Blind);
    const NamePattern common(U"???_*.spr", Blind);
    const std::string exact = "the_HERO.spr";
    Values out;
    for (int run = 0; run < runs; ++run) {
        const auto time = [&](auto&& search) {
            QElapsedTimer clock;
            clock.start();
            const int32_t found = search();
            const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            return found == rows ? seconds : -1.0;
        };
        const auto korvexPattern = [&] {
            return BlockFinder::Next(tables, rows, pattern, 1, BlockFinder::Direction::Forward);
        };
        const auto korvexName = [&] {
            return BlockFinder::Next(tables, rows, name, 1, BlockFinder::Direction::Forward);
        };
        const auto korvexCommon = [&] {
            return BlockFinder::Next(tables, rows, common, 1, BlockFinder::Direction::Forward);
        };
        const auto bare = [&] {
            for (int32_t block = 2; block <= rows; ++block) {
                const std::string_view n = tables.NameOf(block);
                if (n.size() == exact.size() &&
                    std::memcmp(n.data(), exact.data(), n.size()) == 0) {
                    return block;
                }
            }
            return 0;
        };
        // Each side first every other round.
        double p = 0;
        double n = 0;
        double c = 0;
        double b = 0;
        if (run % 2 == 0) {
            p = time(korvexPattern);
            n = time(korvexName);
            c = time(korvexCommon);
            b = time(bare);
        } else {
            b = time(bare);
            c = time(korvexCommon);
            n = time(korvexName);
            p = time(korvexPattern);
        }
        if (p < 0 || n < 0 || c < 0 || b < 0) {
            std::fprintf(stderr, "the search did not find the last block\n");
            return 1;
        }
        out["pattern_" + std::to_string(run)] = p;
        out["name_" + std::to_string(run)] = n;
        out["common_" + std::to_string(run)] = c;
        out["bare_" + std::to_string(run)] = b;
    }
    out["rows"] = static_cast<double>(rows);
    ChildRun::Report(out);
    return 0;
}

void DriveFind(const BenchOptions& options, Report& report) {
    const int blocks = options.quick ? 400000 : 4000000;
    const std::string archive = options.folder + "/find.cfs";
    ArchiveBuilder builder;
    for (int i = 0; i < blocks; ++i) {
        ArchiveBuilder::Block block;
        block.name = NameOf(i, blocks);
        block.generatedSize = i % 16;
        builder.Add(std::move(block));
    }
    if (!builder.WriteTo(archive)) {
        report.Failed("writing the find archive");
        return;
    }
    const auto v = ChildRun::Child(options, "find", {archive, std::to_string(options.runs)});
    std::filesystem::remove(archive);
    if (!v || v->at("rows") != blocks) {
        report.Failed("find");
        return;
    }
    for (const char* kind : {"pattern", "name", "common"}) {
        ReportRow row;
        row.kase = std::string("find_") + kind;
        row.size = blocks;
        row.baselineName = "bare memcmp of every name";
        for (int run = 0; run < options.runs; ++run) {
            row.korvex.Add(v->at(std::string(kind) + "_" + std::to_string(run)));
            row.baseline.Add(v->at("bare_" + std::to_string(run)));
        }
        row.target = "<= 100 ms at 4,000,000 names";
        row.met = row.korvex.Median() <= 0.1 * blocks / 4000000.0;
        report.Add(row);
    }
}

const CaseRegistration findCase("find", 35, DriveFind);
const ChildRegistration findChild("find", FindChild);

} // namespace

} // namespace korvex::bench
