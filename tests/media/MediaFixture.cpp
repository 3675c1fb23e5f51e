/*
 * Supplies the media tests with reference results and with blocks to read. The ffmpeg helpers
 * build a shell command, run it through Output and return its text, the file it made or checksums
 * taken from it. EmbeddedBlock::Of writes a three-block archive to a temporary folder, loads its
 * tables, opens it and leaves the middle block ready for reading. The random bytes are seeded, so
 * a test sees the same data on each run.
 */
#include "MediaFixture.h"

#include "ArchiveBuilder.h"
#include "FileBytes.h"
#include "Md5.h"

#include "operations/load/QuietLoad.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace korvex::test {

namespace {

// The exit status is dropped and a pipe that cannot be opened gives an empty string, so callers
// judge success by the text or file they get.
std::string Output(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {};
    }
    std::string out;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        // Appending by count keeps zero bytes, which the raw samples hashed by SoundMd5 contain.
        out.append(buffer, got);
    }
    ::pclose(pipe);
    return out;
}

// Keeps a path with spaces one shell argument; the text must hold no single quote.
std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

} // namespace

bool Ffmpeg::Available() {
    return ::access("/usr/bin/ffmpeg", X_OK) == 0 || Output("command -v ffmpeg") != "";
}

std::string Ffmpeg::Make(const TempDir& folder, const std::string& arguments,
                         const std::string& file) {
    const std::string path = folder.File(file);
    Output("ffmpeg -nostdin -v error -y " + arguments + " " + Quoted(path) + " 2>&1");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Ffmpeg::Streams(const std::string& path) {
    // Errors are merged into the result, so a file ffprobe cannot read shows its message in the
    // failed comparison.
    return Output("ffprobe -v error -show_entries stream=codec_name,width,height,sample_rate "
                  "-of csv=p=0 " +
                  Quoted(path) + " 2>&1");
}

std::vector<std::string> Ffmpeg::FrameMd5s(const std::string& path) {
    const std::string out = Output("ffmpeg -nostdin -v error -i " + Quoted(path) +
                                   " -map 0:v:0 -f framemd5 -pix_fmt rgb24 - 2>/dev/null");
    std::vector<std::string> sums;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // The checksum is the last field of a framemd5 line. Without a space rfind gives npos,
        // npos + 1 is 0, and the whole line is kept.
        sums.push_back(line.substr(line.rfind(' ') + 1));
    }
    return sums;
}

std::string Ffmpeg::SoundMd5(const std::string& path, int* sampleCount) {
    // Here errors are discarded, as they would otherwise be hashed along with the samples.
    const std::string out = Output("ffmpeg -nostdin -v error -i " + Quoted(path) +
                                   " -map 0:a:0 -f s16le - 2>/dev/null");
    // Counts 16-bit values across all channels: 100 stereo sample pairs give 200.
    if (sampleCount != nullptr) {
        *sampleCount = static_cast<int>(out.size() / 2);
    }
    return Md5Hex(out.data(), out.size());
}

std::string RandomBytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes) {
        // One draw per byte, so a shorter result with the same seed is the beginning of a longer
        // one.
        c = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

std::unique_ptr<EmbeddedBlock> EmbeddedBlock::Of(const std::string& data, const std::string& name,
                                                 const std::string* after) {
    auto block = std::make_unique<EmbeddedBlock>();
    block->name = name;
    const std::string path = block->folder.File("media.kvx");
    // The lengths differ by one, so when 61 puts the data at an even offset, 60 is tried to move
    // it to an odd one. Each pass starts a fresh builder with the same seeds, and only the odd
    // layout is written.
    for (const uint8_t headerLength : {61, 60}) {
        ArchiveBuilder builder;
        builder.Add("noise.bin", RandomBytes(37, 1));
        ArchiveBuilder::Block media;
        media.name = name;
        media.data = data;
        media.headerLength = headerLength;
        media.gapAfter = after != nullptr ? *after : RandomBytes(61, 2);
        builder.Add(media);
        builder.Add("tail.bin", RandomBytes(53, 3));
        ArchiveBuilder::Layout layout;
        const std::string archive = builder.Build(&layout);
        // dataStarts counts from 0 while BlockBytes::Of below counts blocks from 1, so index 1 and
        // block 2 are the same one.
        if (layout.dataStarts[1] % 2 == 1) {
            if (!builder.WriteTo(path)) {
                throw std::runtime_error("cannot write " + path);
            }
            break;
        }
    }
    // Failures from here on throw, since gtest's ASSERT macros work only in functions that return
    // nothing.
    const OperationOutcome loaded = QuietLoad(path, block->tables);
    if (!loaded.IsDone()) {
        throw std::runtime_error(loaded.Sentence());
    }
    FileError error;
    if (!block->archive.Open(path, error)) {
        throw std::runtime_error(error.Text);
    }
    const media::MediaOutcome opened =
        media::BlockBytes::Of(block->archive, block->tables, 2, block->bytes);
    if (!opened.IsDone()) {
        throw std::runtime_error(opened.Description);
    }
    return block;
}

} // namespace korvex::test
