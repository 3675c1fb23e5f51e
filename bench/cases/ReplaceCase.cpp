// The replace case: korvex-cli replace of one block in the middle of a large
// archive, run as a program, beside `cp` of the archive (which copies in the
// kernel). Once with new data of the same size (every other byte stays where
// it was) and once with new data 1,000 bytes longer (everything after the
// block moves by a part of a page). Both include the read-back check, which
// reads the directory, the headers and the bytes the program wrote itself.

#include "BenchRegistry.h"
#include "ChildRun.h"
#include "PageCache.h"

#include "ArchiveBuilder.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#ifdef KORVEX_CLI_PATH

namespace korvex::bench {

namespace {

namespace fs = std::filesystem;

bool WritePattern(const std::string& path, int64_t size) {
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0) {
        return false;
    }
    std::vector<char> buffer(1 << 20);
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        buffer[i] = static_cast<char>((i * 17 + 3) & 0xFF);
    }
    bool ok = true;
    for (int64_t done = 0; ok && done < size;) {
        const auto length = static_cast<std::size_t>(
            std::min<int64_t>(static_cast<int64_t>(buffer.size()), size - done));
        ok = ::write(file, buffer.data(), length) == static_cast<ssize_t>(length);
        done += static_cast<int64_t>(length);
    }
    return ::close(file) == 0 && ok;
}

void DriveReplace(const BenchOptions& options, Report& report) {
    const int blocks = 64;
    const int64_t blockSize = (options.quick ? 4LL : 16LL) << 20;
    ArchiveBuilder builder;
    for (int i = 0; i < blocks; ++i) {
        ArchiveBuilder::Block block;
        block.name = "movie" + std::to_string(i) + ".smk";
        block.generatedSize = blockSize;
        builder.Add(block);
    }
    const std::string archive = options.folder + "/replace.cfs";
    const std::string output = options.folder + "/replaced.cfs";
    const std::string copy = options.folder + "/copied.cfs";
    ArchiveBuilder::Layout layout;
    if (!builder.WriteTo(archive, &layout)) {
        report.Failed("writing the replace archive");
        return;
    }
    PageCache::Warm(archive);
    for (const int64_t extra : {int64_t{0}, int64_t{1000}}) {
        const std::string data = options.folder + "/new-data.bin";
        if (!WritePattern(data, blockSize + extra)) {
            report.Failed("writing the new data");
            break;
        }
        PageCache::Warm(data);
        ReportRow row;
        row.kase = extra == 0 ? "replace_same_size" : "replace_other_size";
        row.size = layout.size;
        row.baselineName = "cp of the archive";
        bool failed = false;
        for (int run = 0; run < options.runs && !failed; ++run) {
            for (int side = 0; side < 2 && !failed; ++side) {
                const bool korvex = (run + side) % 2 == 0;
                fs::remove(output);
                fs::remove(copy);
                const auto took =
                    korvex
                        ? ChildRun::Command({std::string(KORVEX_CLI_PATH), "replace", archive, "-o",
                                             output, std::to_string(blocks / 2) + "=" + data},
                                            true)
                        : ChildRun::Command({"cp", archive, copy}, true);
                std::error_code ec;
                const auto written = fs::file_size(korvex ? output : copy, ec);
                const auto expected =
                    static_cast<std::uintmax_t>(layout.size + (korvex ? extra : 0));
                if (!took || ec || written != expected) {
                    failed = true;
                    break;
                }
                (korvex ? row.korvex : row.baseline).Add(*took);
            }
        }
        fs::remove(output);
        fs::remove(copy);
        fs::remove(data);
        if (failed) {
            report.Failed("replace of one block");
            continue;
        }
        row.target = "ratio <= 1.1";
        row.met = *row.Ratio() <= 1.1;
        report.Add(row);
    }
    fs::remove(archive);
}

const CaseRegistration replaceCase("replace", 60, DriveReplace);

} // namespace

} // namespace korvex::bench

#endif
