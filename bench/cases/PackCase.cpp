// korvex-cli pack of a folder of small files beside GNU tar -cf of the same
// folder: the files of an archive of 19,000 and of 100,000 blocks of 1 to
// 8 KiB, extracted once with --manifest. pack writes the whole archive again
// and reads it back; tar reads every file and writes its archive. Each
// output is removed and the file system synced after its run, outside the
// time.

#include "BenchRegistry.h"
#include "ChildRun.h"

#include "ArchiveBuilder.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

#ifdef KORVEX_CLI_PATH

namespace korvex::bench {

namespace {

namespace fs = std::filesystem;

void MeasurePack(const BenchOptions& options, Report& report, int files) {
    ArchiveBuilder builder;
    for (int i = 0; i < files; ++i) {
        ArchiveBuilder::Block block;
        char name[32];
        std::snprintf(name, sizeof name, "small%06d.dat", i);
        block.name = name;
        block.generatedSize = 1024 + (static_cast<int64_t>(i) * 2654435761LL) % (8192 - 1024 + 1);
        builder.Add(std::move(block));
    }
    const std::string stem = options.folder + "/pack-" + std::to_string(files);
    const std::string archive = stem + ".cfs";
    const std::string folder = stem + "-files";
    const std::string manifest = stem + "-files.json";
    const std::string packed = stem + "-packed.cfs";
    const std::string tar = stem + ".tar";
    const std::string cli = KORVEX_CLI_PATH;
    const auto clear = [&] {
        std::error_code ignored;
        fs::remove(packed, ignored);
        fs::remove(tar, ignored);
        ::sync();
    };
    const auto done = [&] {
        clear();
        std::error_code ignored;
        fs::remove(archive, ignored);
        fs::remove(manifest, ignored);
        fs::remove_all(folder, ignored);
    };
    ArchiveBuilder::Layout layout;
    if (!builder.WriteTo(archive, &layout) ||
        !ChildRun::Command({cli, "extract", archive, "--all", "-o", folder, "--manifest", manifest},
                           true)) {
        report.Failed("extracting " + std::to_string(files) + " files with a manifest");
        return done();
    }
    ::sync();
    ReportRow row;
    row.kase = "pack_vs_tar";
    row.size = files;
    row.baselineName = "GNU tar -cf of the folder";
    bool failed = false;
    for (int run = 0; run < options.runs && !failed; ++run) {
        for (int side = 0; side < 2 && !failed; ++side) {
            const bool korvex = (run + side) % 2 == 0;
            const auto took = korvex
                                  ? ChildRun::Command({cli, "pack", manifest, "-o", packed}, true)
                                  : ChildRun::Command({"tar", "-cf", tar, "-C", folder, "."}, true);
            std::error_code ec;
            const auto size = fs::file_size(korvex ? packed : tar, ec);
            failed = !took || ec || (korvex && size != static_cast<std::uintmax_t>(layout.size));
            clear();
            if (!failed) {
                (korvex ? row.korvex : row.baseline).Add(*took);
            }
        }
    }
    done();
    if (failed) {
        report.Failed("pack of " + std::to_string(files) + " files against tar");
        return;
    }
    row.target = "ratio <= 0.7";
    row.met = *row.Ratio() <= 0.7;
    report.Add(row);
}

void DrivePack(const BenchOptions& options, Report& report) {
    for (const int files : {19000, 100000}) {
        MeasurePack(options, report, options.quick ? files / 5 : files);
    }
}

const CaseRegistration packCase("pack_vs_tar", 62, DrivePack);

} // namespace

} // namespace korvex::bench

#endif
